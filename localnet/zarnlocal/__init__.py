"""Local stand-ins for the wallet RPC program, the node daemon and the operator's gateway.

Used only for building, testing and trying the wallet end to end on one machine; never shipped.
"""

"""`zarn-localnet fund ADDRESS [BLOCKS]`: mines blocks whose rewards go to an address, on the running network.

The network is found through the running file in its state directory (see running.py); the blocks are mined
with the daemon's test control `/localnet/mine`, so the wallet sees them like any other block. A block
reward is 10 coins and can be spent 60 blocks after its block, so the default of 70 blocks leaves the first
rewards spendable at once and the rest as the chain grows.
"""

import argparse
import http.client
import json
import sys

from . import network as network_file, running

DEFAULT_BLOCKS = 70
MAX_BLOCKS = 100000


def parse_args(argv):
    parser = argparse.ArgumentParser(
        prog="zarn-localnet fund", allow_abbrev=False,
        description="Mine blocks whose rewards go to ADDRESS, on the running local network.")
    parser.add_argument("address", help="standard address or subaddress of the network")
    parser.add_argument("blocks", nargs="?", type=int, default=DEFAULT_BLOCKS,
                        help=f"blocks to mine (1 to {MAX_BLOCKS}, default {DEFAULT_BLOCKS}); 10 coins each, "
                             "spendable 60 blocks later")
    parser.add_argument("--network", default=None, help="network file (as for zarn-localnet)")
    parser.add_argument("--state-dir", default=None, help="state directory of the running network (as for "
                        "zarn-localnet; default: state/ beside the network file)")
    args = parser.parse_args(argv)
    if not 1 <= args.blocks <= MAX_BLOCKS:
        parser.error(f"BLOCKS must be 1 to {MAX_BLOCKS}")
    return args


def mine(port, blocks, address):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    try:
        connection.request("POST", "/localnet/mine", json.dumps({"blocks": blocks, "address": address}),
                           {"Content-Type": "application/json"})
        response = connection.getresponse()
        body = response.read(1 << 20)
    finally:
        connection.close()
    if response.status != 200:
        raise ValueError(f"the daemon answered HTTP {response.status}")
    reply = json.loads(body.decode("utf-8"))
    if not isinstance(reply, dict) or reply.get("status") != "OK":
        reason = reply.get("reason") if isinstance(reply, dict) else None
        raise ValueError(reason or "the daemon refused the request")
    return reply


def main(argv):
    args = parse_args(argv)
    try:
        net = network_file.load(args.network)
        endpoints = running.read(running.state_dir(net, args.state_dir))
        reply = mine(endpoints["rpc_port"], args.blocks, args.address)
    except (network_file.NetworkError, running.NotRunning) as error:
        print(f"localnet: {error}", file=sys.stderr)
        return 1
    except (OSError, ValueError, http.client.HTTPException) as error:
        print(f"localnet: funding {args.address} failed: {error}", file=sys.stderr)
        return 1
    print(json.dumps({"address": args.address, "blocks": args.blocks, "height": reply["height"]}), flush=True)
    return 0

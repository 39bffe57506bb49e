"""The operator's community peer endpoint on the HTTPS port: the community peer protocol over the shared chain.

It answers on the path of the network file's "peers" URL (`ZARN_PEERS_URL`), with the query item "node"
naming one of the operator's peers (the wallet's default list uses "?node=a" and "?node=b"; none is a node of
its own). Every peer serves the same simulated chain that the gateway serves; each has its own "peer_id".
The operator's peers follow the network in whole HTP rounds, as every node fed by peers does: their tip is the
last block of the chain's last complete round, and a block of the open round above it is not served yet.

Actions, as a wallet's own community peer server answers them:

| action | method | parameters | result inside the identity envelope |
|---|---|---|---|
| tip | GET | none | the daemon's header of the top block |
| header | GET | height | the daemon's header at that header height (404 when there is none) |
| round | GET | height (at least 1), parent | {"blocks", "transactions", "next_height", "last_block"} of the complete
  HTP round starting there (404 when none does) |
| pool | GET | after (optional) | {"transactions": up to 16 {"id_hash", "tx_blob"} above "after", "next"} |
| submit | POST | body {"tx_as_hex"} | {"status": "OK", "tx_fingerprint"} once the pool took it (422 otherwise) |

Refusals: 400 (bad query or body), 404 (other path, unknown action, no header or round there), 405 (method),
422 (submission refused), each with {"error": "Request unavailable"}. Requests are logged as program "peers"
with the node, action and parameters. Faults come from the scenario file:
`{"peers": {"actions": {"<action>": RULE}, "nodes": {"<node>": {"offline": true, "claim_height": N}}}}`; an
offline node drops every connection; a node with "claim_height" lies about its height: its tip answer names
header height N with the work of a chain that long, over the hash of its real tip, while its other actions
serve the real chain. RULE is community.py's rule.
"""

import hashlib
import json
import re
import urllib.parse
import uuid

from . import community, reqlog, rounds
from .httpcommon import RpcError, dumps

PROGRAM = "peers"
PEER_PROTOCOL = 2
KEYS = ("action", "height", "parent", "after", "node")
POOL_ENTRIES = 16
POOL_CHARACTERS = 4194304
TX_HEX_LIMIT = 2097152
HEIGHT = re.compile(r"(0|[1-9][0-9]{0,17})")
HASH = re.compile(r"[0-9a-f]{64}")
HEX = re.compile(r"([0-9a-fA-F]{2})+")


class CommunityPeer:
    """Callable as a service of the HTTPS port; it is handed the whole target, query included."""

    takes_query = True

    def __init__(self, network, chain_state, scenario):
        self.network = network
        self.chain = chain_state
        self.scenario = scenario
        self.run = uuid.uuid4()

    def envelope(self, node, result):
        body = {"network": self.network.get("peer_network"), "genesis": self.network["genesis"], "result": result,
                "peer_protocol": PEER_PROTOCOL, "peer_id": str(uuid.uuid5(self.run, node or "-")),
                "capabilities": ["pool", "submit"]}
        if self.network["staking_height"] >= 0:
            body["staking_activation_height"] = self.network["staking_height"]
        if self.network["rules_version"] >= 0:
            body["zarn_rules_version"] = self.network["rules_version"]
        return body

    def __call__(self, command, target, body):
        split = urllib.parse.urlsplit(target)
        try:
            items = urllib.parse.parse_qsl(split.query, keep_blank_values=True, strict_parsing=bool(split.query))
        except ValueError:
            items = None
        query = dict(items or [])
        node = query.get("node", "")
        action = query.get("action", "")
        reqlog.log(PROGRAM, path=split.path, method=command, node=node, action=action,
                   params={k: v for k, v in query.items() if k not in ("node", "action")})
        section = self.scenario.section(PROGRAM)
        nodes = section.get("nodes") if isinstance(section.get("nodes"), dict) else {}
        if isinstance(nodes.get(node), dict) and nodes[node].get("offline"):
            return None
        if items is None or len(query) != len(items) or any(key not in KEYS for key in query):
            return refuse(400)
        if (action == "submit") != (command == "POST"):
            return refuse(405)
        rule = self.scenario.rule(PROGRAM, "actions", action)

        def compute():
            status, result = self.answer(action, query, body)
            if status == 200 and action == "tip":
                result = claimed(result, (nodes.get(node) or {}).get("claim_height"))
            return (status, self.envelope(node, result)) if status == 200 else (status, result)

        return community.answer(rule, compute)

    def answer(self, action, query, body):
        c = self.chain
        if action == "tip":
            with c.lock:
                return 200, c.header(c.blocks[settled(c) - 1])
        if action == "header":
            height = whole(query.get("height"))
            if height is None:
                return 400, UNAVAILABLE
            with c.lock:
                if height >= settled(c):
                    return 404, UNAVAILABLE
                return 200, c.header(c.blocks[height])
        if action == "round":
            height, parent = whole(query.get("height")), query.get("parent", "")
            if height is None or height < 1 or not HASH.fullmatch(parent):
                return 400, UNAVAILABLE
            try:
                reply = rounds.round_reply(c, height, parent)
            except RpcError:
                return 404, UNAVAILABLE
            return 200, {key: reply[key] for key in ("blocks", "transactions", "next_height", "last_block")}
        if action == "pool":
            after = query.get("after", "")
            if after and not HASH.fullmatch(after):
                return 400, UNAVAILABLE
            with c.lock:
                rows = sorted((txid, entry["blob"]) for txid, entry in c.pool.items())
            page, size, following = [], 0, ""
            for txid, blob in rows:
                if after and txid <= after:
                    continue
                if len(page) >= POOL_ENTRIES or size + len(blob) > POOL_CHARACTERS:
                    following = page[-1]["id_hash"] if page else ""
                    break
                page.append({"id_hash": txid, "tx_blob": blob})
                size += len(blob)
            return 200, {"transactions": page, "next": following}
        if action == "submit":
            try:
                request = json.loads(body.decode("utf-8"))
            except (ValueError, UnicodeDecodeError):
                request = None
            tx_hex = request.get("tx_as_hex") if isinstance(request, dict) and len(request) == 1 else None
            if not isinstance(tx_hex, str) or len(tx_hex) > TX_HEX_LIMIT or not HEX.fullmatch(tx_hex):
                return 400, UNAVAILABLE
            reply, _ = c.submit(tx_hex.lower())
            if reply.get("status") != "OK":
                return 422, UNAVAILABLE
            return 200, {"status": "OK", "tx_fingerprint": hashlib.sha256(bytes.fromhex(tx_hex)).hexdigest()}
        return 404, UNAVAILABLE


UNAVAILABLE = {"error": "Request unavailable"}


def claimed(header, height):
    """The tip header as a lying node tells it: at header height `height`, with the work of that many blocks."""
    if isinstance(height, bool) or not isinstance(height, int) or height < 0:
        return header
    header = dict(header)
    header.update({"height": height, "cumulative_difficulty": height + 1,
                   "wide_cumulative_difficulty": hex(height + 1)})
    return header


def refuse(status):
    return status, dumps(UNAVAILABLE)


def settled(c):
    """The block count up to the end of the chain's last complete round (1: the genesis alone)."""
    for start, size, _ in reversed(rounds._cached_starts(c)["list"]):
        if start + size <= c.count():
            return start + size
    return 1


def whole(text):
    """A header height as the protocol writes it (digits, no leading zero), else None."""
    return int(text) if isinstance(text, str) and HEIGHT.fullmatch(text) else None

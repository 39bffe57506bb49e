"""The test-network node's wallet view, as the developer wallet reads it.

GET /v1/devnet/wallet/<address> answers a JSON view of the address: chain id (given with --chain-id, the one
the wallet names the test network by), height, tip, confirmed and spendable atoms and its history. The address is taken as asked; every address holds the same small sample
ledger. Faults come from the "devnet_view" section of the scenario file (see scenario.py):

    {"devnet_view": {"reply": "good" | "wrong_network" | "other_address" | "oversize" | "redirect" | "slow",
                     "delay_ms": N, "rows": N}}

"oversize" streams a body past the wallet's limit, "redirect" answers 302 to the same path, "slow" waits
delay_ms (default 10000) before answering, and "rows" sets the number of history rows (default 2).
"""

import argparse
import hashlib
import json
import re
import sys
import time

from . import ed25519
from .httpcommon import Handler, Server
from .scenario import Scenario

OTHER_CHAIN_ID = "0" * 63 + "1"
BASE32 = "abcdefghijklmnopqrstuvwxyz234567"
PATH = re.compile(r"\A/v1/devnet/wallet/([a-z0-9]{1,128})\Z")
REPLY_LIMIT = 4198400


def base32(data):
    bits = int.from_bytes(data, "big")
    count = len(data) * 8
    pad = (-count) % 5
    bits <<= pad
    count += pad
    return "".join(BASE32[(bits >> (count - 5 * (i + 1))) & 31] for i in range(count // 5))


def address_of_public_key(public, chain_id):
    encoded = base32(public)
    checked = json.dumps(["ZARN-dev-address-v1", [chain_id, encoded]], separators=(",", ":"))
    return "ztd1" + encoded + hashlib.sha256(checked.encode()).hexdigest()[:8]


def address_of_seed(seed, chain_id):
    """The address of the Ed25519 key of a 32-byte seed (RFC 8032 key generation)."""
    h = bytearray(hashlib.sha512(seed).digest()[:32])
    h[0] &= 248
    h[31] &= 127
    h[31] |= 64
    return address_of_public_key(ed25519.public_key(int.from_bytes(h, "little")), chain_id)


def txid(n):
    return hashlib.sha256(b"zarn-devnet-tx-%d" % n).hexdigest()


def view_of(address, rows, chain_id):
    history = [
        {"kind": "transfer", "txid": txid(1), "delta_atoms": -125010000, "height": 16, "round": 6},
        {"kind": "transfer", "txid": txid(2), "delta_atoms": 1250000000, "height": 13, "round": 5},
    ]
    for n in range(2, rows):
        history.append({"kind": "mining", "txid": txid(n + 1), "delta_atoms": 1250000000, "height": 1 + n % 12})
    return {
        "chain_id": chain_id,
        "address": address,
        "height": 18,
        "round": 6,
        "tip": hashlib.sha256(b"zarn-devnet-tip-18").hexdigest(),
        "confirmed_atoms": 1124990000,
        "spendable_atoms": 1124990000,
        "outputs": [{"outpoint": txid(2) + ":1", "atoms": 1124990000, "available_round": 7}],
        "history": history[:rows],
    }


class ViewHandler(Handler):
    scenario = None
    chain_id = None

    def log_message(self, fmt, *args):
        pass

    def _send(self, status, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        match = PATH.match(self.path)
        if not match:
            self._send(404, b'{"error":"not found"}')
            return
        address = match.group(1)
        rule = self.scenario.section("devnet_view")
        kind = rule.get("reply", "good")
        rows = int(rule.get("rows", 2))
        if kind == "slow":
            time.sleep(int(rule.get("delay_ms", 10000)) / 1000)
        if kind == "redirect":
            self._send(302, b"{}", [("Location", self.path)])
            return
        if kind == "oversize":
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(REPLY_LIMIT + 4096))
            self.end_headers()
            chunk = b" " * 65536
            sent = 0
            try:
                while sent < REPLY_LIMIT + 4096:
                    part = chunk[: REPLY_LIMIT + 4096 - sent]
                    self.wfile.write(part)
                    sent += len(part)
            except OSError:
                pass
            return
        view = view_of(address, rows, self.chain_id)
        if kind == "wrong_network":
            view["chain_id"] = OTHER_CHAIN_ID
        elif kind == "other_address":
            view["address"] = address_of_seed(bytes(32), self.chain_id)
        self._send(200, json.dumps(view).encode())


def main(argv=None):
    parser = argparse.ArgumentParser(description="Test-network wallet view server on 127.0.0.1.")
    parser.add_argument("--chain-id", required=True, help="the test network's 64 hexadecimal digits")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--scenario", default=None, help="scenario file (default: $ZARN_LOCALNET_SCENARIO)")
    args = parser.parse_args(argv)
    if not re.fullmatch(r"[0-9a-f]{64}", args.chain_id):
        parser.error("--chain-id takes 64 lowercase hexadecimal digits")
    ViewHandler.chain_id = args.chain_id
    ViewHandler.scenario = Scenario(args.scenario)
    server = Server(("127.0.0.1", args.port), ViewHandler)
    print(f"port {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

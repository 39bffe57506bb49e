"""The operator's inbox service for payment attachments, served on the HTTPS port beside the gateway.

Every request is a POST of one JSON object to the inbox path; "action" names the operation. The service never
sees a plaintext: it keeps inbox public keys that their owners signed with their spend keys, and sealed
attachments that a sender proved with a transaction proof paying the recipient and bound to the exact sealed
bytes. Listing and fetching need a fresh signed request of the recipient (timestamp within five minutes, a nonce
used once).

Replies are HTTP 200 with {"ok": true, ...}, or {"ok": false, "error": text} for a refused request. Test faults
come from the scenario file: {"inbox": {"actions": {"upload": RULE}}} with the RULE members of scenario.py, and
"pad_to": N, which pads a JSON reply with a "pad" member to exactly N bytes (the scenario file itself is read up
to 1 MiB only).
The state lives in memory; `snapshot` shows it to the plain port's /localnet/inbox.
"""

import base64
import binascii
import hashlib
import json
import re
import threading
import time

from . import base58, chain, ed25519, keys, reqlog, wallet as wallet_model
from .httpcommon import dripped, dumps, outcome

HEX64 = re.compile(r"[0-9a-f]{64}")
NONCE = re.compile(r"[0-9a-f]{32}")
FORMATS = ["payment-v1", "ogg", "m4a", "mp3"]
# Sealed sizes: the plaintext limits plus the 48 bytes of the sealed box, (more than, at most).
SEALED_LIMITS = {"payment-v1": (50, 704048), "ogg": (176, 256048), "m4a": (176, 256048), "mp3": (176, 512048)}
FRESHNESS = 300
MAX_IDS = 2000


class Refused(Exception):
    pass


def lines(*fields):
    return "\n".join(fields).encode("utf-8")


class InboxService:
    def __init__(self, network, daemon_service, scenario):
        self.prefix = network["address_prefix"]
        self.daemon = daemon_service
        self.scenario = scenario
        self.lock = threading.Lock()
        self.keys = {}  # address -> {"key", "signature"}
        self.attachments = {}  # (to, txid) -> {"format", "ciphertext", "proof", "from"}
        self.nonces = {}  # (address, nonce) -> time seen

    # -- checks ----------------------------------------------------------------------------------------------

    def address(self, request, name):
        text = request.get(name)
        parsed = keys.parse_address(self.prefix, text) if isinstance(text, str) else None
        if parsed is None or parsed["kind"] != "standard":
            raise Refused(f"'{name}' is not a standard address of this network")
        return text, parsed

    @staticmethod
    def text(request, name, pattern=None):
        value = request.get(name)
        if not isinstance(value, str) or (pattern is not None and not pattern.fullmatch(value)):
            raise Refused(f"'{name}' is missing or malformed")
        return value

    @staticmethod
    def signed(parsed, address, message, signature):
        if keys.verify_message(parsed, address, message, signature) != "spend":
            raise Refused("the spend-key signature does not verify")

    def fresh(self, address, request):
        stamp = self.text(request, "timestamp", re.compile(r"[0-9]{1,12}"))
        nonce = self.text(request, "nonce", NONCE)
        now = time.time()
        if abs(now - int(stamp)) > FRESHNESS:
            raise Refused("the timestamp is not current")
        for seen_key, seen in list(self.nonces.items()):
            if now - seen > 2 * FRESHNESS:
                del self.nonces[seen_key]
        if (address, nonce) in self.nonces:
            raise Refused("the nonce was used before")
        self.nonces[(address, nonce)] = now
        return stamp, nonce

    def proven_payment(self, txid, to, parsed_to, message, proof):
        """Whether `proof` is the sender's transaction proof of a payment to `to` bound to `message`."""
        if not isinstance(proof, str) or not proof.startswith("OutProofV2") or len(proof) > 2400:
            return False
        raw = base58.decode(proof[10:])
        reply = self.daemon.path("get_transactions", {"txs_hashes": [txid], "decode_as_json": True})
        for entry in reply.get("txs") or []:
            if entry.get("tx_hash") != txid:
                continue
            try:
                tx = json.loads(entry["as_json"])
            except (KeyError, ValueError):
                return False
            public, _ = chain.parse_extra(tx.get("extra"))
            if raw is None or len(raw) != 64 or public is None:
                return False
            if not ed25519.verify(public, wallet_model.proof_message(txid, to, message), raw):
                return False
            paid = sum(out.get("amount", 0) for position, out in enumerate(tx.get("vout", []))
                       if keys.output_key(public, parsed_to["spend"], parsed_to["view"], position)
                       == out.get("target", {}).get("key"))
            return paid > 0
        return False

    # -- actions ---------------------------------------------------------------------------------------------

    def register(self, request):
        address, parsed = self.address(request, "address")
        key = self.text(request, "key", HEX64)
        signature = self.text(request, "signature")
        self.signed(parsed, address, lines("ZARN-VOICE-REGISTER-1", address, key), signature)
        self.keys[address] = {"key": key, "signature": signature}
        return {}

    def key(self, request):
        address, _ = self.address(request, "address")
        known = self.keys.get(address)
        if known is None:
            raise Refused("no inbox key is registered for this address")
        return {"key": known["key"], "signature": known["signature"], "formats": list(FORMATS)}

    def upload(self, request):
        sender, parsed_sender = self.address(request, "from")
        to, parsed_to = self.address(request, "to")
        txid = self.text(request, "id", HEX64)
        key = self.text(request, "key", HEX64)
        kind = self.text(request, "format")
        ciphertext = self.text(request, "ciphertext")
        proof = self.text(request, "proof")
        signature = self.text(request, "signature")
        if kind not in SEALED_LIMITS:
            raise Refused("unknown format")
        try:
            sealed = base64.b64decode(ciphertext.encode("ascii"), validate=True)
        except (binascii.Error, UnicodeEncodeError):
            raise Refused("'ciphertext' is not Base64")
        low, high = SEALED_LIMITS[kind]
        if not low < len(sealed) <= high:
            raise Refused("the sealed attachment has the wrong size")
        registered = self.keys.get(to)
        if registered is None or registered["key"] != key:
            raise Refused("the attachment is not sealed to the recipient's registered key")
        digest = hashlib.sha256(sealed).hexdigest()
        self.signed(parsed_sender, sender, lines("ZARN-VOICE-UPLOAD-1", sender, to, txid, digest, key, kind, proof),
                    signature)
        message = "\n".join(["ZARN-VOICE-PROOF-1", to, txid, digest, kind])
        if not self.proven_payment(txid, to, parsed_to, message, proof):
            raise Refused("the transaction proof does not show this payment to the recipient")
        self.attachments[(to, txid)] = {"format": kind, "ciphertext": ciphertext, "proof": proof, "from": sender}
        return {}

    def index(self, request):
        address, parsed = self.address(request, "address")
        signature = self.text(request, "signature")
        stamp, nonce = self.fresh(address, request)
        self.signed(parsed, address, lines("ZARN-VOICE-INDEX-1", address, stamp, nonce), signature)
        ids = sorted(txid for to, txid in self.attachments if to == address)
        return {"ids": ids[-MAX_IDS:]}

    def inbox(self, request):
        address, parsed = self.address(request, "address")
        txid = self.text(request, "id", HEX64)
        signature = self.text(request, "signature")
        stamp, nonce = self.fresh(address, request)
        self.signed(parsed, address, lines("ZARN-VOICE-INBOX-1", address, txid, stamp, nonce), signature)
        stored = self.attachments.get((address, txid))
        if stored is None:
            raise Refused("no attachment waits for this payment")
        return {"format": stored["format"], "ciphertext": stored["ciphertext"], "proof": stored["proof"]}

    ACTIONS = ("register", "key", "upload", "index", "inbox")

    def handle(self, body):
        """The outcome (see httpcommon.outcome) of one request body."""
        try:
            request = json.loads(body.decode("utf-8"))
        except (ValueError, UnicodeDecodeError):
            request = None
        action = request.get("action") if isinstance(request, dict) else None
        if action not in self.ACTIONS:
            reqlog.log("inbox", path="payment-voice", status=400)
            return 400, dumps({"ok": False, "error": "unknown action"})
        rule = self.scenario.rule("inbox", "actions", action)
        reqlog.log("inbox", path="payment-voice", method=action)

        def compute():
            with self.lock:
                try:
                    result = getattr(self, action)(request)
                except Refused as refusal:
                    return {"ok": False, "error": str(refusal)}
            result["ok"] = True
            return result

        result = outcome(rule, compute, jsonrpc=False)
        size = (rule or {}).get("pad_to")
        if isinstance(size, int) and isinstance(result, tuple) and len(result) == 2 and isinstance(result[1], bytes):
            status, body = result
            filler = size - len(body) - len(b',"pad":""')
            if body.endswith(b"}") and filler >= 0:
                body = body[:-1] + b',"pad":"' + b"x" * filler + b'"}'
            result = (status, body)
        return dripped(rule, result)

    def snapshot(self):
        with self.lock:
            return {"status": "OK",
                    "keys": {address: entry["key"] for address, entry in self.keys.items()},
                    "attachments": [{"to": to, "id": txid, "format": stored["format"], "from": stored["from"],
                                     "size": len(stored["ciphertext"])}
                                    for (to, txid), stored in sorted(self.attachments.items())]}

"""One open wallet of the stand-in: keys, the scanned chain state, transaction building and the wallet files.

Files in the wallet directory, both written atomically with owner-only permissions:
- "<name>.keys": the seed sealed under a key derived from the password (PBKDF2-HMAC-SHA-256 with a random
  salt) and a salted verifier of that key; never the password or the seed in the clear.
- "<name>": the wallet cache (scan height, outputs, transfers, attributes, address book), sealed under a key
  derived from the seed. Written by store (and by close and a clean end); create and restore write both.
"""

import hashlib
import json
import os
import time

from . import chain, ed25519, keys, storage
from .daemonclient import DaemonError
from .httpcommon import RpcError

KEYS_FORMAT = "zarn-localnet-keys/1"
CACHE_FORMAT = "zarn-localnet-wallet/1"
METADATA_FORMAT = "zarn-localnet-pending/1"
PBKDF2_ITERATIONS = 60000
FILE_LIMIT = 256 << 20
NO_PAYMENT_ID = "0000000000000000"

# Error codes of the protocol family's wallet RPC.
E_UNKNOWN = -1
E_WRONG_ADDRESS = -2
E_WRONG_PAYMENT_ID = -5
E_TRANSFER_TYPE = -6
E_WRONG_TXID = -8
E_WRONG_INDEX = -12
E_NOT_OPEN = -13
E_TX_NOT_POSSIBLE = -16
E_NOT_ENOUGH_MONEY = -17
E_TX_TOO_LARGE = -18
E_NOT_ENOUGH_OUTS_TO_MIX = -19
E_ZERO_DESTINATION = -20
E_WALLET_EXISTS = -21
E_INVALID_PASSWORD = -22
E_NO_TXKEY = -24
E_BAD_HEX = -26
E_BAD_TX_METADATA = -27
E_NOT_ENOUGH_UNLOCKED_MONEY = -37
E_NO_DAEMON = -38
E_ATTRIBUTE_NOT_FOUND = -45


def daemon_failure(error):
    return RpcError(E_NO_DAEMON, f"No connection to daemon: {error}")


class Wallet:
    def __init__(self, network, directory, name, seed, state, daemon):
        self.network = network
        self.directory = directory
        self.name = name
        self.keys = keys.WalletKeys(seed, network["address_prefix"])
        self.state = state
        self.daemon = daemon
        self._index()

    # -- files ---------------------------------------------------------------------------------------

    @staticmethod
    def paths(directory, name):
        return os.path.join(directory, name + ".keys"), os.path.join(directory, name)

    @staticmethod
    def _keys_document(seed, password, address):
        salt = os.urandom(16)
        key = storage.password_key(password, salt, PBKDF2_ITERATIONS)
        return {"format": KEYS_FORMAT, "address": address,
                "kdf": {"name": "pbkdf2-sha256", "salt": salt.hex(), "iterations": PBKDF2_ITERATIONS},
                "verifier": hashlib.sha256(b"zarn-localnet-verifier" + key).hexdigest(),
                "secret": storage.seal(key, seed).hex()}

    @staticmethod
    def _unlock(document, password):
        """The seed from a keys document, or None for a wrong password."""
        try:
            kdf = document["kdf"]
            key = storage.password_key(password, bytes.fromhex(kdf["salt"]), int(kdf["iterations"]))
            if hashlib.sha256(b"zarn-localnet-verifier" + key).hexdigest() != document["verifier"]:
                return None
            seed = storage.unseal(key, bytes.fromhex(document["secret"]))
        except (KeyError, TypeError, ValueError, storage.SealError):
            raise RpcError(E_UNKNOWN, "the wallet keys file is damaged")
        if len(seed) != 32:
            raise RpcError(E_UNKNOWN, "the wallet keys file is damaged")
        return seed

    @classmethod
    def read_keys(cls, directory, name):
        path = cls.paths(directory, name)[0]
        try:
            document = json.loads(storage.read_limited(path, 1 << 20).decode("utf-8"))
        except FileNotFoundError:
            raise RpcError(E_UNKNOWN, "Failed to open wallet: the wallet file does not exist")
        except (OSError, ValueError, UnicodeDecodeError):
            raise RpcError(E_UNKNOWN, "the wallet keys file is damaged")
        if not isinstance(document, dict) or document.get("format") != KEYS_FORMAT:
            raise RpcError(E_UNKNOWN, "the wallet keys file is damaged")
        return document

    def _cache_key(self):
        return hashlib.sha256(b"zarn-localnet-cache" + self.keys.seed).digest()

    @classmethod
    def create(cls, network, directory, name, password, seed, daemon):
        keys_path, cache_path = cls.paths(directory, name)
        if os.path.lexists(keys_path) or os.path.lexists(cache_path):
            raise RpcError(E_WALLET_EXISTS, "Cannot create wallet. Already exists.")
        wallet = cls(network, directory, name, seed, cls._fresh_state(), daemon)
        wallet._process_genesis()
        storage.atomic_write(keys_path, json.dumps(cls._keys_document(seed, password, wallet.keys.address)).encode())
        wallet.store()
        return wallet

    @classmethod
    def open(cls, network, directory, name, password, daemon):
        document = cls.read_keys(directory, name)
        seed = cls._unlock(document, password)
        if seed is None:
            raise RpcError(E_INVALID_PASSWORD, "Failed to open wallet: invalid password")
        wallet = cls(network, directory, name, seed, cls._fresh_state(), daemon)
        cache_path = cls.paths(directory, name)[1]
        try:
            sealed = storage.read_limited(cache_path, FILE_LIMIT)
        except FileNotFoundError:
            sealed = None
        except OSError as error:
            raise RpcError(E_UNKNOWN, f"the wallet cache cannot be read: {error}")
        if sealed is None:
            wallet._process_genesis()
        else:
            try:
                state = json.loads(storage.unseal(wallet._cache_key(), sealed).decode("utf-8"))
            except (storage.SealError, ValueError, UnicodeDecodeError):
                raise RpcError(E_UNKNOWN, "the wallet cache is damaged")
            if not isinstance(state, dict) or state.get("format") != CACHE_FORMAT:
                raise RpcError(E_UNKNOWN, "the wallet cache is damaged")
            wallet.state = state
            wallet._index()
        return wallet

    def change_password(self, old, new):
        document = self.read_keys(self.directory, self.name)
        if self._unlock(document, old) is None:
            raise RpcError(E_INVALID_PASSWORD, "Invalid original password.")
        data = json.dumps(self._keys_document(self.keys.seed, new, self.keys.address)).encode()
        storage.atomic_write(self.paths(self.directory, self.name)[0], data)
        self.store()

    def store(self):
        data = json.dumps(self.state, separators=(",", ":")).encode("utf-8")
        storage.atomic_write(self.paths(self.directory, self.name)[1], storage.seal(self._cache_key(), data))

    # -- scanned state ---------------------------------------------------------------------------------

    @staticmethod
    def _fresh_state():
        return {"format": CACHE_FORMAT, "height": 0, "top_hash": "", "outputs": [], "txs": {}, "attributes": {},
                "address_book": [], "subaddresses": 0}

    def _index(self):
        self.by_image = {o["key_image"]: o for o in self.state["outputs"]}
        self.by_position = {(o["tx_hash"], o["index"]): o for o in self.state["outputs"]}
        self._addresses = None

    def addresses(self):
        if self._addresses is None:
            self._addresses = [(minor,) + self.keys.subaddress_keys(minor)
                               for minor in range(self.state["subaddresses"] + 1)]
        return self._addresses

    def use_subaddress(self, minor):
        if minor > self.state["subaddresses"]:
            self.state["subaddresses"] = minor
            self._addresses = None

    def _process_genesis(self):
        block = chain.genesis_block(self.network)
        self.state["height"], self.state["top_hash"] = 0, ""
        self._process_block({"height": 0, "hash": block["hash"], "timestamp": 0, "miner_tx": block["miner_tx"],
                             "miner_tx_hash": block["miner_tx_hash"], "miner_output_indices": [0], "txs": []})

    def reset_chain_state(self):
        """Forget everything learnt from the chain (a rescan); attributes, address book and unsent records stay."""
        pending = {k: v for k, v in self.state["txs"].items() if v["kind"] == "pending"}
        self.state["outputs"] = []
        self.state["txs"] = pending
        self._index()
        self._process_genesis()
        for txid, record in pending.items():
            for image in record.get("key_images", []):
                if image in self.by_image:
                    self.by_image[image]["spent_by"] = txid

    def _process_block(self, block):
        height, timestamp = block["height"], block["timestamp"]
        # Below the scan start (a restore height) a block only moves the wallet on, as in the protocol family:
        # a refresh and a rescan alike never look into it.
        if 0 < height < self.state.get("scan_start", 0):
            self.state["height"] = height + 1
            self.state["top_hash"] = block["hash"]
            return False
        received = self._process_tx(block["miner_tx_hash"], block["miner_tx"], height, timestamp,
                                    block["miner_output_indices"], coinbase=True)
        for item in block["txs"]:
            received |= self._process_tx(item["tx_hash"], item["tx"], height, timestamp, item["output_indices"])
        self.state["height"] = height + 1
        self.state["top_hash"] = block["hash"]
        return received

    def match_outputs(self, tx, addresses=None):
        """[(output position, subaddress minor, amount)] of the outputs of tx paid to one of the addresses."""
        public, _ = chain.parse_extra(tx.get("extra"))
        if public is None:
            return []
        found = []
        for position, out in enumerate(tx["vout"]):
            for minor, spend, view in (addresses or self.addresses()):
                if keys.output_key(public, spend, view, position) == out["target"]["key"]:
                    found.append((position, minor, out["amount"]))
                    break
        return found

    def _process_tx(self, txid, tx, height, timestamp, output_indices, coinbase=False):
        """Record what tx means for this wallet; True when it paid the wallet something new."""
        spent, images = 0, []
        for item in tx["vin"]:
            key = item.get("key")
            if key and key["k_image"] in self.by_image:
                out = self.by_image[key["k_image"]]
                previous = out.get("spent_by")
                if previous and previous != txid and self.state["txs"].get(previous, {}).get("kind") == "pending":
                    self.state["txs"][previous]["kind"] = "failed"
                out["spent_by"] = txid
                out["spent_height"] = height
                spent += out["amount"]
                images.append(key["k_image"])
        mine = self.match_outputs(tx)
        amounts, staked = {}, 0
        new_money = False
        for position, minor, amount in mine:
            if tx["vout"][position].get("zarn_stake"):
                staked += amount
            else:
                amounts[minor] = amounts.get(minor, 0) + amount
            if (txid, position) in self.by_position:
                continue
            stake = (tx["vout"][position].get("zarn_stake") or {}).get("term_days")
            key = tx["vout"][position]["target"]["key"]
            record = {"tx_hash": txid, "index": position, "global_index": output_indices[position], "amount": amount,
                      "key": key, "key_image": self.keys.key_image(key), "height": height, "timestamp": timestamp,
                      "minor": minor, "coinbase": coinbase, "stake": stake, "spent_by": None, "spent_height": None}
            self.state["outputs"].append(record)
            self.by_image[record["key_image"]] = record
            self.by_position[(txid, position)] = record
            new_money = new_money or not spent
        if not spent and not amounts and not staked:
            return False
        _, payment_id = chain.parse_extra(tx.get("extra"))
        previous = self.state["txs"].get(txid, {})
        record = {"height": height, "timestamp": timestamp, "fee": chain.fee_of(tx),
                  "payment_id": payment_id.hex() if payment_id else NO_PAYMENT_ID, "coinbase": coinbase,
                  "note": previous.get("note", "")}
        if spent:
            # A stake deposit to the own address counts as sent: the coins leave the spendable balance.
            change = sum(amounts.values())
            record.update(kind="out", amount=max(0, spent - change - record["fee"]), change=change, key_images=images,
                          destinations=previous.get("destinations"))
        else:
            record.update(kind="in", amounts={str(k): v for k, v in amounts.items()})
        self.state["txs"][txid] = record
        return new_money

    # -- chain reads -----------------------------------------------------------------------------------

    def daemon_height(self):
        try:
            return self.daemon.path("get_height", {})["height"]
        except (DaemonError, KeyError) as error:
            raise daemon_failure(error)

    def refresh(self):
        fetched, received = 0, False
        try:
            while True:
                # The last scanned block comes again: when the daemon no longer has it (a new local network,
                # possibly shorter), everything learnt from the old chain is dropped and the scan starts over.
                start = self.state["height"] - 1
                reply = self.daemon.path("get_blocks.bin", {"start_height": start, "max_count": 1000})
                blocks = reply.get("blocks") or []
                if not blocks or blocks[0]["height"] != start or blocks[0]["hash"] != self.state["top_hash"]:
                    if start == 0:
                        raise DaemonError("the daemon's genesis block is not this network's")
                    self.reset_chain_state()
                    continue
                for block in blocks[1:]:
                    received |= self._process_block(block)
                    fetched += 1
                if self.state["height"] >= reply.get("current_height", 0) or len(blocks) == 1:
                    break
            self._check_pending()
        except (DaemonError, KeyError, TypeError, ValueError) as error:
            raise daemon_failure(error)
        return fetched, received

    def _check_pending(self):
        pending = [txid for txid, r in self.state["txs"].items() if r["kind"] == "pending"]
        if not pending:
            return
        reply = self.daemon.path("get_transactions", {"txs_hashes": pending, "decode_as_json": False})
        for txid in reply.get("missed_tx", []):
            if self.state["txs"].get(txid, {}).get("kind") == "pending":
                self.mark_failed(txid)

    def mark_failed(self, txid):
        self.state["txs"][txid]["kind"] = "failed"
        for out in self.state["outputs"]:
            if out["spent_by"] == txid:
                out["spent_by"] = None
                out["spent_height"] = None

    def pool_entries(self):
        """Incoming payments that wait in the daemon's pool: [(txid, tx, {minor: amount})]."""
        try:
            reply = self.daemon.path("get_transaction_pool", {})
        except DaemonError as error:
            raise daemon_failure(error)
        found = []
        for entry in reply.get("transactions") or []:
            txid = entry.get("id_hash")
            if txid in self.state["txs"]:
                continue
            try:
                tx = json.loads(entry.get("tx_json", ""))
                chain.check_shape(tx)
            except (ValueError, chain.TxError):
                continue
            if any(item.get("key", {}).get("k_image") in self.by_image for item in tx["vin"]):
                continue
            amounts = {}
            for _, minor, amount in self.match_outputs(tx):
                amounts[minor] = amounts.get(minor, 0) + amount
            if amounts:
                found.append((txid, tx, amounts, entry.get("receive_time", 0)))
        return found

    def fetch_tx(self, txid):
        """(tx, in_pool, block_height, confirmations) of a transaction the daemon knows, else None."""
        try:
            reply = self.daemon.path("get_transactions", {"txs_hashes": [txid], "decode_as_json": True})
        except DaemonError as error:
            raise daemon_failure(error)
        for entry in reply.get("txs") or []:
            if entry.get("tx_hash") == txid:
                try:
                    tx = json.loads(entry["as_json"])
                    chain.check_shape(tx)
                except (KeyError, ValueError, chain.TxError):
                    return None
                return tx, entry.get("in_pool", False), entry.get("block_height", 0), entry.get("confirmations", 0), \
                    entry.get("output_indices") or [], entry.get("block_timestamp", 0)
        return None

    def scan_tx(self, txid):
        found = self.fetch_tx(txid)
        if found is None:
            raise RpcError(E_UNKNOWN, f"Transaction {txid} was not found by the daemon")
        tx, in_pool, height, _, indices, timestamp = found
        if in_pool:
            return
        self._process_tx(txid, tx, height, timestamp, indices, chain.is_coinbase(tx))

    # -- balances --------------------------------------------------------------------------------------

    def unlock_height(self, out):
        return chain.unlock_height(out["height"], out["coinbase"], out["stake"], self.day_blocks())

    def day_blocks(self):
        return self.state.get("day_blocks", chain.DEFAULT_DAY_BLOCKS)

    def unspent(self):
        return [o for o in self.state["outputs"] if o["spent_by"] is None]

    def balances(self):
        height = self.state["height"]
        balance = sum(o["amount"] for o in self.unspent())
        balance += sum(r.get("change", 0) for r in self.state["txs"].values() if r["kind"] == "pending")
        unlocked = sum(o["amount"] for o in self.unspent() if not o["stake"] and height >= self.unlock_height(o))
        waits = [self.unlock_height(o) - height for o in self.unspent() if not o["stake"] and height < self.unlock_height(o)]
        return balance, unlocked, max(waits) if waits else 0

    # -- building transactions -------------------------------------------------------------------------

    def _tx_key(self, images):
        return ed25519.hash_scalar(b"zarn-localnet-txkey", ed25519.scalar_bytes(self.keys.spend_secret),
                                   "".join(sorted(images)).encode())

    def spendable(self, height, excluded=()):
        return [o for o in self.unspent() if not o["stake"] and o["global_index"] != chain.GENESIS_OUTPUT
                and height >= self.unlock_height(o) and o["key_image"] not in excluded]

    def select_inputs(self, height, amount, outputs_count, fee_per_weight, excluded=()):
        """Inputs (largest first) that pay amount plus the fee, or an RpcError that says why not."""
        candidates = sorted(self.spendable(height, excluded), key=lambda o: (-o["amount"], o["global_index"]))
        chosen, total = [], 0
        for out in candidates:
            chosen.append(out)
            total += out["amount"]
            fee = fee_per_weight * (1 + len(chosen) + outputs_count + 1)
            if total >= amount + fee:
                if len(chosen) > chain.MAX_INPUTS:
                    raise RpcError(E_TX_TOO_LARGE, "Transaction would be too large. Try transfer_split.")
                return chosen, fee
        need = amount + fee_per_weight * (2 + len(candidates) + outputs_count)
        unspent = [o for o in self.unspent() if not o["stake"] and o["key_image"] not in excluded]
        mixable = [o for o in unspent if o["global_index"] != chain.GENESIS_OUTPUT]
        if sum(o["amount"] for o in mixable) >= need:
            raise RpcError(E_NOT_ENOUGH_UNLOCKED_MONEY, "not enough unlocked money")
        if sum(o["amount"] for o in unspent if height >= self.unlock_height(o)) >= need:
            raise RpcError(E_NOT_ENOUGH_OUTS_TO_MIX, "not enough outputs to mix: the genesis output needs sweep_dust")
        raise RpcError(E_NOT_ENOUGH_MONEY, "not enough money")

    def build(self, inputs, destinations, fee, payment_id=None, stake_term=None, kind=None):
        """A signed transaction and its metadata. destinations: [(parsed address, text, amount)]."""
        images = [o["key_image"] for o in inputs]
        secret = self._tx_key(images)
        public = ed25519.public_key(secret)
        vout, described = [], []
        for position, (parsed, text, amount) in enumerate(destinations):
            out = {"amount": amount, "target": {"key": keys.output_key(public, parsed["spend"], parsed["view"], position)}}
            if stake_term:
                out["zarn_stake"] = {"term_days": stake_term}
            vout.append(out)
            described.append({"address": text, "amount": amount})
        change = sum(o["amount"] for o in inputs) - sum(d[2] for d in destinations) - fee
        if change < 0:
            raise RpcError(E_NOT_ENOUGH_MONEY, "not enough money")
        if change:
            vout.append({"amount": change, "target": {"key": keys.output_key(
                public, self.keys.spend_public, self.keys.view_public, len(vout))}})
        tx = {"version": 2, "unlock_time": 0,
              "vin": [{"key": {"amount": o["amount"], "key_offsets": [o["global_index"]], "k_image": o["key_image"]}}
                      for o in inputs],
              "vout": vout, "extra": chain.make_extra(public, payment_id),
              "rct_signatures": {"type": 6, "txnFee": fee}}
        txid = chain.tx_id(tx, self.network)
        metadata = {"format": METADATA_FORMAT, "tx": tx, "destinations": described, "fee": fee, "change": change,
                    "amount": sum(d[2] for d in destinations), "kind": kind or "transfer"}
        return {"tx": tx, "tx_hash": txid, "tx_key": ed25519.scalar_bytes(secret).hex(),
                "tx_metadata": chain.canonical(metadata).hex(), "fee": fee, "amount": metadata["amount"],
                "amounts": [d[2] for d in destinations], "key_images": images}

    def relay(self, metadata_hex, list_unsent=False):
        """Hands a signed transaction to the daemon; its id. With list_unsent, a transaction that the daemon
        never answered for stays listed as failed, as a wallet program that kept it does."""
        try:
            metadata = json.loads(bytes.fromhex(metadata_hex).decode("utf-8"))
            if not isinstance(metadata, dict) or metadata.get("format") != METADATA_FORMAT:
                raise ValueError("not transaction metadata")
            tx = metadata["tx"]
            chain.check_shape(tx)
        except (ValueError, TypeError, KeyError, UnicodeDecodeError, chain.TxError):
            raise RpcError(E_BAD_TX_METADATA, "Failed to parse tx metadata.")
        txid = chain.tx_id(tx, self.network)
        images = [i["key"]["k_image"] for i in tx["vin"]]

        def record(kind):
            return {"kind": kind, "height": None, "timestamp": int(time.time()),
                    "fee": metadata.get("fee", chain.fee_of(tx)),
                    "amount": metadata.get("amount", 0), "change": metadata.get("change", 0),
                    "destinations": metadata.get("destinations"), "key_images": images,
                    "payment_id": (chain.parse_extra(tx["extra"])[1] or b"").hex() or NO_PAYMENT_ID,
                    "coinbase": False, "note": ""}

        try:
            reply = self.daemon.path("send_raw_transaction", {"tx_as_hex": chain.tx_blob(tx), "do_not_relay": False})
        except DaemonError as error:
            if list_unsent and self.state["txs"].get(txid) is None:
                self.state["txs"][txid] = record("failed")
            raise daemon_failure(error)
        if reply.get("status") != "OK":
            raise RpcError(E_TX_NOT_POSSIBLE,
                           f"Transaction was rejected by daemon with status {reply.get('status')}: {reply.get('reason', '')}")
        known = self.state["txs"].get(txid)
        if known is None or known["kind"] == "failed":
            self.state["txs"][txid] = record("pending")
            for image in images:
                if image in self.by_image:
                    self.by_image[image]["spent_by"] = txid
        elif known.get("destinations") is None:
            known["destinations"] = metadata.get("destinations")
        return txid

    def tx_public_key(self, tx):
        public, _ = chain.parse_extra(tx.get("extra"))
        return public

    def sender_secret(self, tx):
        """The transaction secret key when this wallet built tx, else None."""
        images = [i["key"]["k_image"] for i in tx["vin"] if "key" in i]
        if not images or any(image not in self.by_image for image in images):
            return None
        secret = self._tx_key(images)
        return secret if ed25519.public_key(secret) == self.tx_public_key(tx) else None


def proof_message(txid, address, message):
    return hashlib.sha256(b"zarn-localnet-outproof" + txid.encode() + address.encode() + message.encode("utf-8")).digest()

"""The wallet RPC stand-in: command line, login file, Digest-authenticated HTTP and the JSON-RPC methods."""

import argparse
import fcntl
import hashlib
import json
import math
import os
import re
import secrets
import signal
import sys
import threading
import traceback

from . import chain, keys, network as network_file, reqlog, storage
from .daemonclient import DaemonClient, DaemonError
from .digest import Connection
from .httpcommon import Handler, RpcError, Server, dumps, outcome
from .scenario import Scenario
from .wallet import (E_ATTRIBUTE_NOT_FOUND, E_NO_TXKEY, E_NOT_ENOUGH_MONEY, E_NOT_OPEN, E_TRANSFER_TYPE,
                     E_TX_NOT_POSSIBLE, E_TX_TOO_LARGE, E_UNKNOWN, E_WRONG_ADDRESS, E_WRONG_INDEX,
                     E_WRONG_PAYMENT_ID, E_WRONG_TXID, E_ZERO_DESTINATION, NO_PAYMENT_ID, Wallet, daemon_failure,
                     proof_message)
from . import base58, ed25519

PROGRAM = "zarn-wallet-rpc"
# The scenario's made-up history: at most this many transfers, dated from this second on.
MAX_EXTRA_TRANSFERS = 100000
EXTRA_TIME = 1700000000
USER = "zarn"
HEX16 = re.compile(r"\A[0-9a-fA-F]{16}\Z")
LOGIN_PASSWORD_BYTES = 24


def _bad_params(message="Invalid params"):
    return RpcError(-32602, message)


def p_str(params, name, default=None):
    value = params.get(name, default)
    if not isinstance(value, str):
        raise _bad_params(f"'{name}' must be a string")
    return value


def p_int(params, name, default=None):
    value = params.get(name, default)
    if not isinstance(value, int) or isinstance(value, bool):
        raise _bad_params(f"'{name}' must be an integer")
    return value


def p_bool(params, name, default=False):
    value = params.get(name, default)
    if not isinstance(value, bool):
        raise _bad_params(f"'{name}' must be true or false")
    return value


def p_list(params, name, default=None):
    value = params.get(name, default)
    if not isinstance(value, list):
        raise _bad_params(f"'{name}' must be a list")
    return value


def p_txid(value):
    if not isinstance(value, str) or not chain.HEX64.match(value):
        raise RpcError(E_WRONG_TXID, "TX ID has invalid format")
    return value


class WalletRpc:
    def __init__(self, net, wallet_dir, daemon, scenario):
        self.network = net
        self.wallet_dir = wallet_dir
        self.daemon = daemon
        self.scenario = scenario
        self.wallet = None
        self.keys_lock = None  # descriptor of the open wallet's keys file, locked
        self.lock = threading.RLock()
        self.prefix = net["address_prefix"]

    # -- helpers ---------------------------------------------------------------------------------------

    def open_wallet_required(self):
        if self.wallet is None:
            raise RpcError(E_NOT_OPEN, "No wallet file")
        return self.wallet

    @staticmethod
    def filename(params):
        name = p_str(params, "filename", "")
        if not name or "/" in name or "\\" in name or "\0" in name or name in (".", "..") or name.startswith("."):
            raise RpcError(E_UNKNOWN, "Invalid filename")
        return name

    def parse(self, text):
        parsed = keys.parse_address(self.prefix, text) if isinstance(text, str) else None
        if parsed is None:
            raise RpcError(E_WRONG_ADDRESS, f"WALLET_RPC_ERROR_CODE_WRONG_ADDRESS: {text}")
        return parsed

    def own_destination(self, wallet):
        return {"spend": wallet.keys.spend_public, "view": wallet.keys.view_public}, wallet.keys.address

    def fee_per_weight(self):
        try:
            return int(self.daemon.rpc("get_fee_estimate")["fee"])
        except (DaemonError, KeyError, ValueError, TypeError) as error:
            raise daemon_failure(error)

    def stake_info(self, wallet):
        try:
            info = self.daemon.rpc("get_tamr_stake")
        except DaemonError as error:
            raise daemon_failure(error)
        if isinstance(info.get("day_blocks"), int) and info["day_blocks"] > 0:
            wallet.state["day_blocks"] = info["day_blocks"]
        return info

    def store_current(self):
        """Store the open wallet before another one is opened, created or restored.

        Stored first, so that reopening the same files reads what this process knew; the open wallet stays
        open when the next one then fails, as in the protocol family's program.
        """
        if self.wallet is not None:
            self.wallet.store()

    def close_current(self, store=True):
        if self.wallet is not None:
            if store:
                self.wallet.store()
            self.set_wallet(None)

    # -- the keys file lock ----------------------------------------------------------------------------
    # As the protocol family's program does, the open wallet's keys file is locked (flock) for as long as the
    # wallet is open, and no other process opens that wallet meanwhile.

    def keys_path(self, name):
        return os.path.join(self.wallet_dir, name + ".keys")

    def refuse_if_held(self, name):
        path = self.keys_path(name)
        if self.wallet is not None and self.keys_path(self.wallet.name) == path:
            return
        try:
            fd = os.open(path, os.O_RDONLY | os.O_CLOEXEC)
        except OSError:
            return  # nothing to hold: opening fails on its own
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            raise RpcError(E_UNKNOWN, f'internal error: "{path}" is opened by another wallet program')
        finally:
            os.close(fd)

    def set_wallet(self, wallet):
        """Make `wallet` the open one (None: none) and move the keys file lock to it."""
        if self.keys_lock is not None:
            os.close(self.keys_lock)
            self.keys_lock = None
        self.wallet = wallet
        if wallet is not None:
            fd = os.open(self.keys_path(wallet.name), os.O_RDONLY | os.O_CLOEXEC)
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except OSError:
                os.close(fd)
                raise
            self.keys_lock = fd

    # -- dispatch --------------------------------------------------------------------------------------

    def call(self, method, params):
        handler = getattr(self, "m_" + method, None) if isinstance(method, str) else None
        if handler is None:
            raise RpcError(-32601, "Method not found")
        with self.lock:
            return handler(params)

    # -- session ---------------------------------------------------------------------------------------

    def m_get_version(self, params):
        return {"version": 65562, "release": True}

    def m_open_wallet(self, params):
        name = self.filename(params)
        password = p_str(params, "password", "")
        self.refuse_if_held(name)
        self.store_current()
        self.set_wallet(Wallet.open(self.network, self.wallet_dir, name, password, self.daemon))
        return {}

    def m_create_wallet(self, params):
        name = self.filename(params)
        password = p_str(params, "password", "")
        language = p_str(params, "language", "English")
        if language != "English":
            raise RpcError(E_UNKNOWN, "Unknown language: " + language)
        self.store_current()
        wallet = Wallet.create(self.network, self.wallet_dir, name, password, os.urandom(32), self.daemon)
        # As the protocol family's program does: a new wallet starts scanning at the chain height, and without
        # a daemon to ask, at its own estimate of that height (the scenario's number), skipping every block
        # below it for good. Without the scenario the whole chain is scanned.
        estimate = self.scenario.section("wallet").get("offline_create_estimate")
        if isinstance(estimate, int) and not isinstance(estimate, bool):
            try:
                wallet.daemon_height()
            except RpcError:
                wallet.state["scan_start"] = estimate
                wallet.store()
        self.set_wallet(wallet)
        return {}

    def m_restore_deterministic_wallet(self, params):
        name = self.filename(params)
        password = p_str(params, "password", "")
        words = p_str(params, "seed", "")
        p_int(params, "restore_height", 0)
        if p_str(params, "seed_offset", ""):
            raise RpcError(E_UNKNOWN, "Seed offsets are not supported")
        seed = keys.words_to_seed(words)
        if seed is None:
            raise RpcError(E_UNKNOWN, "Electrum-style word list failed verification")
        self.store_current()
        self.set_wallet(Wallet.create(self.network, self.wallet_dir, name, password, seed, self.daemon))
        return {"address": self.wallet.keys.address, "info": "Wallet has been restored successfully.",
                "seed": self.wallet.keys.words(), "was_deprecated": False}

    def m_close_wallet(self, params):
        self.open_wallet_required()
        self.close_current(p_bool(params, "autosave_current", True))
        return {}

    def m_change_wallet_password(self, params):
        wallet = self.open_wallet_required()
        wallet.change_password(p_str(params, "old_password", ""), p_str(params, "new_password", ""))
        self.set_wallet(wallet)  # the keys file was replaced: the lock moves to the new one
        return {}

    def m_store(self, params):
        self.open_wallet_required().store()
        return {}

    def m_get_address(self, params):
        wallet = self.open_wallet_required()
        if p_int(params, "account_index", 0) != 0:
            raise RpcError(-14, "Account index is out of bound")
        indices = params.get("address_index")
        if indices is None:
            indices = list(range(wallet.state["subaddresses"] + 1))
        elif isinstance(indices, int) and not isinstance(indices, bool):
            indices = [indices]
        if not isinstance(indices, list) or any(not isinstance(i, int) or isinstance(i, bool) or not 0 <= i <= 1000
                                                for i in indices):
            raise RpcError(-15, "Address index is out of bound")
        if indices:
            wallet.use_subaddress(max(indices))
        used = {o["minor"] for o in wallet.state["outputs"]}
        return {"address": wallet.keys.address,
                "addresses": [{"address": wallet.keys.subaddress(i), "address_index": i,
                               "label": "Primary account" if i == 0 else "", "used": i in used} for i in indices]}

    def m_query_key(self, params):
        wallet = self.open_wallet_required()
        kind = p_str(params, "key_type", "")
        if kind == "mnemonic":
            return {"key": wallet.keys.words()}
        if kind == "view_key":
            return {"key": ed25519.scalar_bytes(wallet.keys.view_secret).hex()}
        if kind == "spend_key":
            return {"key": ed25519.scalar_bytes(wallet.keys.spend_secret).hex()}
        raise RpcError(E_UNKNOWN, "key_type " + kind + " not found")

    def m_get_attribute(self, params):
        wallet = self.open_wallet_required()
        key = p_str(params, "key", "")
        if key not in wallet.state["attributes"]:
            raise RpcError(E_ATTRIBUTE_NOT_FOUND, "Attribute not found.")
        return {"value": wallet.state["attributes"][key]}

    def m_set_attribute(self, params):
        wallet = self.open_wallet_required()
        wallet.state["attributes"][p_str(params, "key", "")] = p_str(params, "value", "")
        return {}

    # -- chain -----------------------------------------------------------------------------------------

    def m_get_height(self, params):
        return {"height": self.open_wallet_required().state["height"]}

    def m_refresh(self, params):
        wallet = self.open_wallet_required()
        p_int(params, "start_height", 0)
        fetched, received = wallet.refresh()
        return {"blocks_fetched": fetched, "received_money": received}

    def m_rescan_blockchain(self, params):
        wallet = self.open_wallet_required()
        p_bool(params, "hard", False)
        wallet.reset_chain_state()
        wallet.refresh()
        return {}

    def m_scan_tx(self, params):
        wallet = self.open_wallet_required()
        txids = [p_txid(t) for t in p_list(params, "txids")]
        for txid in txids:
            wallet.scan_tx(txid)
        return {}

    def m_get_balance(self, params):
        wallet = self.open_wallet_required()
        balance, unlocked, blocks = wallet.balances()
        return {"balance": balance, "unlocked_balance": unlocked, "multisig_import_needed": False,
                "blocks_to_unlock": blocks, "time_to_unlock": 0,
                "per_subaddress": [{"account_index": 0, "address_index": 0, "address": wallet.keys.address,
                                    "balance": balance, "unlocked_balance": unlocked, "label": "Primary account",
                                    "num_unspent_outputs": len(wallet.unspent()), "blocks_to_unlock": blocks,
                                    "time_to_unlock": 0}]}

    def _entries(self, wallet, txid, record, pool_amounts=None):
        height = wallet.state["height"]
        kind = record["kind"]
        base = {"txid": txid, "payment_id": record.get("payment_id", NO_PAYMENT_ID), "fee": record.get("fee", 0),
                "note": record.get("note", ""), "double_spend_seen": False, "timestamp": record.get("timestamp", 0),
                "suggested_confirmations_threshold": 1, "unlock_time": 0}
        if kind in ("in", "pool"):
            out = []
            amounts = pool_amounts if kind == "pool" else {int(k): v for k, v in record["amounts"].items()}
            for minor, amount in sorted(amounts.items()):
                entry = dict(base, amount=amount, amounts=[amount], address=wallet.keys.subaddress(minor),
                             subaddr_index={"major": 0, "minor": minor}, subaddr_indices=[{"major": 0, "minor": minor}])
                if kind == "pool":
                    entry.update(type="pool", height=0, confirmations=0, locked=True)
                else:
                    mature = chain.unlock_height(record["height"], record["coinbase"])
                    entry.update(type="block" if record["coinbase"] else "in", height=record["height"],
                                 confirmations=max(0, height - record["height"]), locked=height < mature,
                                 unlock_time=record["height"] + chain.MINED_UNLOCK_BLOCKS if record["coinbase"] else 0)
                out.append(entry)
            return out
        entry = dict(base, amount=record.get("amount", 0), amounts=[record.get("amount", 0)], address=wallet.keys.address,
                     subaddr_index={"major": 0, "minor": 0}, subaddr_indices=[{"major": 0, "minor": 0}], type=kind)
        if record.get("destinations"):
            entry["destinations"] = record["destinations"]
        if kind == "out":
            entry.update(height=record["height"], confirmations=max(0, height - record["height"]),
                         locked=height < record["height"] + chain.SPENDABLE_AGE)
        else:
            entry.update(height=0, confirmations=0, locked=False)
        return [entry]

    def _transfer_lists(self, wallet, wanted):
        lists = {name: [] for name in wanted}
        for txid, record in sorted(wallet.state["txs"].items(), key=lambda item: (1 << 62 if item[1]["height"] is None else item[1]["height"], item[0])):
            category = record["kind"]
            if category in lists:
                lists[category].extend(self._entries(wallet, txid, record))
        if "pool" in lists:
            try:
                pooled = wallet.pool_entries()
            except RpcError:
                pooled = []
            for txid, tx, amounts, received in pooled:
                _, payment_id = chain.parse_extra(tx.get("extra"))
                record = {"kind": "pool", "fee": chain.fee_of(tx), "timestamp": received,
                          "payment_id": payment_id.hex() if payment_id else NO_PAYMENT_ID}
                lists["pool"].extend(self._entries(wallet, txid, record, amounts))
        return lists

    def m_get_transfers(self, params):
        wallet = self.open_wallet_required()
        if p_int(params, "account_index", 0) != 0:
            raise RpcError(-14, "Account index is out of bound")
        wanted = [name for name in ("in", "out", "pending", "failed", "pool") if p_bool(params, name, False)]
        lists = self._transfer_lists(wallet, wanted)
        if "in" in lists:
            lists["in"] = lists["in"] + self._extra_transfers(wallet)
        return {name: items for name, items in lists.items() if items}

    def _extra_transfers(self, wallet):
        """The scenario's `extra_transfers` made-up incoming transfers (a history of that size for
        benchmarks): reported by get_transfers only, never outputs, never in the balance."""
        count = self.scenario.section("wallet").get("extra_transfers")
        if not isinstance(count, int) or isinstance(count, bool) or count <= 0:
            return []
        count = min(count, MAX_EXTRA_TRANSFERS)
        height = wallet.state["height"]
        # All in the first block, so that a new block changes nothing of them but their confirmations.
        at = 1
        out = []
        for i in range(count):
            out.append({"txid": hashlib.sha256(b"extra transfer %d" % i).hexdigest(), "payment_id": NO_PAYMENT_ID,
                        "fee": 0, "note": "", "double_spend_seen": False, "timestamp": EXTRA_TIME + i,
                        "suggested_confirmations_threshold": 1, "unlock_time": 0, "amount": 1000000 + i,
                        "amounts": [1000000 + i], "address": wallet.keys.address,
                        "subaddr_index": {"major": 0, "minor": 0}, "subaddr_indices": [{"major": 0, "minor": 0}],
                        "type": "in", "height": at, "confirmations": max(0, height - at), "locked": False})
        return out

    def m_get_transfer_by_txid(self, params):
        wallet = self.open_wallet_required()
        txid = p_txid(params.get("txid"))
        lists = self._transfer_lists(wallet, ["in", "out", "pending", "failed", "pool"])
        found = [e for name in ("in", "out", "pending", "failed", "pool") for e in lists[name] if e["txid"] == txid]
        if not found:
            raise RpcError(E_WRONG_TXID, "Transaction not found.")
        return {"transfer": found[0], "transfers": found}

    def m_incoming_transfers(self, params):
        wallet = self.open_wallet_required()
        kind = p_str(params, "transfer_type", "all")
        if kind not in ("all", "available", "unavailable"):
            raise RpcError(E_TRANSFER_TYPE, "Transfer type must be one of: all, available, or unavailable")
        height = wallet.state["height"]
        out = []
        for o in wallet.state["outputs"]:
            spent = o["spent_by"] is not None
            if (kind == "available" and spent) or (kind == "unavailable" and not spent):
                continue
            out.append({"amount": o["amount"], "block_height": o["height"], "frozen": False,
                        "global_index": o["global_index"], "key_image": o["key_image"], "pubkey": o["key"],
                        "spent": spent, "subaddr_index": {"major": 0, "minor": o["minor"]}, "tx_hash": o["tx_hash"],
                        "unlocked": not o["stake"] and height >= wallet.unlock_height(o),
                        "zarn_mana": o["coinbase"] and o["height"] > 0})
        return {"transfers": out}

    # -- addresses and messages ------------------------------------------------------------------------

    def m_validate_address(self, params):
        address = p_str(params, "address", "")
        parsed = keys.parse_address(self.prefix, address)
        if parsed is None:
            return {"valid": False, "integrated": False, "subaddress": False, "nettype": "", "openalias_address": ""}
        return {"valid": True, "integrated": parsed["kind"] == "integrated", "subaddress": parsed["kind"] == "subaddress",
                "nettype": self.network["nettype"], "openalias_address": ""}

    def m_make_integrated_address(self, params):
        wallet = self.open_wallet_required()
        text = p_str(params, "standard_address", "") or wallet.keys.address
        payment_id = p_str(params, "payment_id", "") or os.urandom(8).hex()
        parsed = self.parse(text)
        if parsed["kind"] != "standard":
            raise RpcError(E_WRONG_ADDRESS, "Only a standard address can be integrated")
        if not HEX16.match(payment_id):
            raise RpcError(E_WRONG_PAYMENT_ID, "Invalid payment ID")
        payment_id = payment_id.lower()
        integrated = keys.encode_address(self.prefix, "integrated", parsed["spend"], parsed["view"],
                                         bytes.fromhex(payment_id))
        return {"integrated_address": integrated, "payment_id": payment_id}

    def m_split_integrated_address(self, params):
        parsed = self.parse(p_str(params, "integrated_address", ""))
        if parsed["kind"] != "integrated":
            raise RpcError(E_WRONG_ADDRESS, "Address is not an integrated address")
        return {"standard_address": keys.encode_address(self.prefix, "standard", parsed["spend"], parsed["view"]),
                "payment_id": parsed["payment_id"].hex(), "is_subaddress": False}

    def m_sign(self, params):
        wallet = self.open_wallet_required()
        data = p_str(params, "data", "")
        kind = p_str(params, "signature_type", "spend")
        if kind not in ("spend", "view") or p_int(params, "address_index", 0) != 0 or p_int(params, "account_index", 0) != 0:
            raise _bad_params("signature_type must be spend or view, for the primary address")
        return {"signature": keys.sign_message(wallet.keys, data.encode("utf-8"), kind)}

    def m_verify(self, params):
        address = p_str(params, "address", "")
        parsed = self.parse(address)
        kind = keys.verify_message(parsed, address, p_str(params, "data", "").encode("utf-8"),
                                   p_str(params, "signature", ""))
        if kind is None:
            return {"good": False, "version": 0, "old": False, "signature_type": "invalid"}
        return {"good": True, "version": 2, "old": False, "signature_type": kind}

    def m_get_tx_proof(self, params):
        wallet = self.open_wallet_required()
        txid = p_txid(params.get("txid"))
        address = p_str(params, "address", "")
        self.parse(address)
        message = p_str(params, "message", "")
        found = wallet.fetch_tx(txid)
        if found is None:
            raise RpcError(E_WRONG_TXID, "Failed to get transaction from daemon")
        secret = wallet.sender_secret(found[0])
        if secret is None:
            raise RpcError(E_NO_TXKEY, "Tx secret key wasn't found in the wallet")
        public = ed25519.public_key(secret)
        signature = ed25519.sign(secret, public, proof_message(txid, address, message))
        return {"signature": "OutProofV2" + base58.encode(signature)}

    def m_check_tx_proof(self, params):
        wallet = self.open_wallet_required()
        txid = p_txid(params.get("txid"))
        address = p_str(params, "address", "")
        parsed = self.parse(address)
        message = p_str(params, "message", "")
        signature = p_str(params, "signature", "")
        found = wallet.fetch_tx(txid)
        if found is None:
            raise RpcError(E_WRONG_TXID, "Failed to get transaction from daemon")
        tx, in_pool, _, confirmations = found[:4]
        raw = base58.decode(signature[10:]) if signature.startswith("OutProofV2") else None
        public = wallet.tx_public_key(tx)
        good = raw is not None and len(raw) == 64 and public is not None \
            and ed25519.verify(public, proof_message(txid, address, message), raw)
        received = 0
        if good:
            received = sum(amount for _, _, amount in
                           wallet.match_outputs(tx, [(0, parsed["spend"], parsed["view"])]))
        return {"good": good, "received": received, "in_pool": in_pool, "confirmations": confirmations}

    # -- address book ----------------------------------------------------------------------------------

    def m_get_address_book(self, params):
        wallet = self.open_wallet_required()
        wanted = p_list(params, "entries", [])
        book = wallet.state["address_book"]
        if not wanted:
            wanted = list(range(len(book)))
        entries = []
        for index in wanted:
            if not isinstance(index, int) or isinstance(index, bool) or not 0 <= index < len(book):
                raise RpcError(E_WRONG_INDEX, "Index out of range: " + str(index))
            entries.append(dict(book[index], index=index))
        return {"entries": entries} if entries else {}

    def m_add_address_book(self, params):
        wallet = self.open_wallet_required()
        address = p_str(params, "address", "")
        self.parse(address)
        wallet.state["address_book"].append({"address": address, "description": p_str(params, "description", ""),
                                             "payment_id": NO_PAYMENT_ID})
        return {"index": len(wallet.state["address_book"]) - 1}

    def m_edit_address_book(self, params):
        wallet = self.open_wallet_required()
        index = p_int(params, "index")
        book = wallet.state["address_book"]
        if not 0 <= index < len(book):
            raise RpcError(E_WRONG_INDEX, "Index out of range: " + str(index))
        entry = dict(book[index])
        if p_bool(params, "set_address", False):
            entry["address"] = p_str(params, "address", "")
            self.parse(entry["address"])
        if p_bool(params, "set_description", False):
            entry["description"] = p_str(params, "description", "")
        book[index] = entry
        return {}

    def m_delete_address_book(self, params):
        wallet = self.open_wallet_required()
        index = p_int(params, "index")
        book = wallet.state["address_book"]
        if not 0 <= index < len(book):
            raise RpcError(E_WRONG_INDEX, "Index out of range: " + str(index))
        del book[index]
        return {}

    # -- transactions ----------------------------------------------------------------------------------

    def destinations(self, params):
        items = p_list(params, "destinations")
        if not items:
            raise RpcError(E_ZERO_DESTINATION, "No destinations for this transfer")
        out, payment_id = [], None
        for item in items:
            if not isinstance(item, dict):
                raise _bad_params("destinations must be objects")
            amount = p_int(item, "amount")
            text = p_str(item, "address", "")
            parsed = self.parse(text)
            if amount <= 0:
                raise RpcError(E_ZERO_DESTINATION, "Transaction has no destination or an amount of zero")
            if parsed["payment_id"] is not None:
                if payment_id is not None and payment_id != parsed["payment_id"]:
                    raise RpcError(E_WRONG_PAYMENT_ID, "A single payment id is allowed per transaction")
                payment_id = parsed["payment_id"]
            out.append((parsed, text, amount))
        if params.get("payment_id"):
            raise RpcError(E_WRONG_PAYMENT_ID, "Standalone payment IDs are obsolete. Use subaddresses or integrated addresses instead")
        if p_int(params, "account_index", 0) != 0:
            raise RpcError(-14, "Account index is out of bound")
        return out, payment_id

    def too_large(self, dests):
        limits = self.scenario.section("wallet").get("too_large")
        if not isinstance(limits, dict):
            return False
        amount, recipients = limits.get("amount"), limits.get("recipients")
        return (isinstance(amount, int) and sum(d[2] for d in dests) > amount) or \
            (isinstance(recipients, int) and len(dests) > recipients)

    def finish(self, wallet, built, params):
        result = {"amount": built["amount"], "fee": built["fee"], "tx_hash": built["tx_hash"],
                  "weight": chain.weight(built["tx"]), "multisig_txset": "", "unsigned_txset": "",
                  "amounts_by_dest": {"amounts": built["amounts"]},
                  "spent_key_images": {"key_images": built["key_images"]}}
        if p_bool(params, "get_tx_key", False):
            result["tx_key"] = built["tx_key"]
        if p_bool(params, "get_tx_metadata", False):
            result["tx_metadata"] = built["tx_metadata"]
        if p_bool(params, "get_tx_hex", False):
            result["tx_blob"] = chain.tx_blob(built["tx"])
        if not p_bool(params, "do_not_relay", False):
            wallet.relay(built["tx_metadata"])
        return result

    def m_transfer(self, params):
        wallet = self.open_wallet_required()
        dests, payment_id = self.destinations(params)
        if self.too_large(dests):
            raise RpcError(E_TX_TOO_LARGE, "Transaction would be too large. Try transfer_split.")
        fpw = self.fee_per_weight()
        inputs, fee = wallet.select_inputs(wallet.state["height"], sum(d[2] for d in dests), len(dests), fpw)
        return self.finish(wallet, wallet.build(inputs, dests, fee, payment_id), params)

    def m_transfer_split(self, params):
        wallet = self.open_wallet_required()
        dests, payment_id = self.destinations(params)
        section = self.scenario.section("wallet")
        total = sum(d[2] for d in dests)
        parts = section.get("split_parts") if isinstance(section.get("split_parts"), int) else 0
        limit = (section.get("too_large") or {}).get("amount") if isinstance(section.get("too_large"), dict) else None
        if parts < 1:
            parts = math.ceil(total / limit) if isinstance(limit, int) and limit > 0 else 1
        fpw = self.fee_per_weight()
        while True:
            try:
                built = self._split(wallet, dests, payment_id, parts, fpw)
                break
            except RpcError as error:
                if error.code != E_TX_TOO_LARGE or parts >= 128:
                    raise
                parts *= 2
        results = [self.finish(wallet, b, dict(params, get_tx_metadata=True)) for b in built]
        return {"tx_hash_list": [r["tx_hash"] for r in results], "amount_list": [r["amount"] for r in results],
                "fee_list": [r["fee"] for r in results], "weight_list": [r["weight"] for r in results],
                "tx_metadata_list": [r["tx_metadata"] for r in results] if p_bool(params, "get_tx_metadata", False) else [],
                "tx_key_list": [b["tx_key"] for b in built] if p_bool(params, "get_tx_key", False) else [],
                "tx_blob_list": [chain.tx_blob(b["tx"]) for b in built] if p_bool(params, "get_tx_hex", False) else [],
                "amounts_by_dest_list": [r["amounts_by_dest"] for r in results],
                "spent_key_images_list": [r["spent_key_images"] for r in results],
                "multisig_txset": "", "unsigned_txset": ""}

    def _split(self, wallet, dests, payment_id, parts, fpw):
        if parts > 128:
            raise RpcError(E_TX_TOO_LARGE, "Transaction would be too large even when split")
        built, used = [], set()
        for part in range(parts):
            portion = []
            for parsed, text, amount in dests:
                share = amount // parts + (amount % parts if part == parts - 1 else 0)
                if share <= 0:
                    raise RpcError(E_ZERO_DESTINATION, "The amount is too small to split")
                portion.append((parsed, text, share))
            inputs, fee = wallet.select_inputs(wallet.state["height"], sum(p[2] for p in portion), len(portion), fpw,
                                               excluded=used)
            used.update(o["key_image"] for o in inputs)
            built.append(wallet.build(inputs, portion, fee, payment_id))
        return built

    def m_relay_tx(self, params):
        wallet = self.open_wallet_required()
        text = p_str(params, "hex", "")
        return {"tx_hash": wallet.relay(text, self.scenario.section("wallet").get("list_unsent_relay") is True)}

    def m_sweep_dust(self, params):
        wallet = self.open_wallet_required()
        height = wallet.state["height"]
        dust = [o for o in wallet.unspent() if o["global_index"] == chain.GENESIS_OUTPUT and height >= wallet.unlock_height(o)]
        lists = {"tx_hash_list": [], "tx_key_list": [], "amount_list": [], "fee_list": [], "weight_list": [],
                 "tx_blob_list": [], "tx_metadata_list": [], "spent_key_images_list": [],
                 "multisig_txset": "", "unsigned_txset": ""}
        if not dust:
            return lists
        fpw = self.fee_per_weight()
        fee = fpw * (1 + len(dust) + 2)
        amount = sum(o["amount"] for o in dust) - fee
        if amount < 2:
            raise RpcError(E_NOT_ENOUGH_MONEY, "not enough money")
        parsed, text = self.own_destination(wallet)
        built = wallet.build(dust, [(parsed, text, amount // 2), (parsed, text, amount - amount // 2)], fee, kind="sweep")
        lists["tx_hash_list"].append(built["tx_hash"])
        lists["amount_list"].append(amount)
        lists["fee_list"].append(fee)
        lists["weight_list"].append(chain.weight(built["tx"]))
        lists["spent_key_images_list"].append({"key_images": built["key_images"]})
        if p_bool(params, "get_tx_keys", False):
            lists["tx_key_list"].append(built["tx_key"])
        if p_bool(params, "get_tx_metadata", False):
            lists["tx_metadata_list"].append(built["tx_metadata"])
        if p_bool(params, "get_tx_hex", False):
            lists["tx_blob_list"].append(chain.tx_blob(built["tx"]))
        if not p_bool(params, "do_not_relay", False):
            wallet.relay(built["tx_metadata"])
        return lists

    # -- staking ---------------------------------------------------------------------------------------

    def m_zarn_stakes(self, params):
        wallet = self.open_wallet_required()
        info = self.stake_info(wallet)
        positions = []
        for o in sorted((o for o in wallet.state["outputs"] if o["stake"]), key=lambda o: (o["height"], o["global_index"])):
            positions.append({"deposit_txid": o["tx_hash"], "output_index": o["index"], "principal": o["amount"],
                              "term_days": o["stake"], "withdrawal_txid": o["spent_by"] or "",
                              "unlock_height": wallet.unlock_height(o)})
        return {"active": bool(info.get("active")), "positions": positions}

    def m_zarn_prepare_stake(self, params):
        wallet = self.open_wallet_required()
        amount = p_int(params, "amount")
        term = p_int(params, "term_days")
        if amount <= 0:
            raise RpcError(E_ZERO_DESTINATION, "The stake amount must be positive")
        if term not in chain.STAKE_TERMS:
            raise RpcError(E_TX_NOT_POSSIBLE, "The stake term must be one of " + ", ".join(map(str, chain.STAKE_TERMS)) + " days")
        if not self.stake_info(wallet).get("active"):
            raise RpcError(E_TX_NOT_POSSIBLE, "Staking is not active yet")
        parsed, text = self.own_destination(wallet)
        inputs, fee = wallet.select_inputs(wallet.state["height"], amount, 1, self.fee_per_weight())
        built = wallet.build(inputs, [(parsed, text, amount)], fee, stake_term=term, kind="stake")
        return {"tx_hash": built["tx_hash"], "tx_metadata": built["tx_metadata"], "fee": fee, "amount": amount}

    def m_zarn_prepare_withdrawal(self, params):
        wallet = self.open_wallet_required()
        deposit = p_txid(params.get("deposit_txid"))
        index = p_int(params, "output_index")
        self.stake_info(wallet)
        stake = next((o for o in wallet.state["outputs"]
                      if o["tx_hash"] == deposit and o["index"] == index and o["stake"]), None)
        if stake is None:
            raise RpcError(E_WRONG_TXID, "No stake position with this deposit and output")
        if stake["spent_by"] is not None:
            raise RpcError(E_TX_NOT_POSSIBLE, "The stake position has already been withdrawn")
        if wallet.state["height"] < wallet.unlock_height(stake):
            raise RpcError(E_TX_NOT_POSSIBLE, f"The stake term ends at height {wallet.unlock_height(stake)}")
        fee = self.fee_per_weight() * 3
        if stake["amount"] <= fee:
            raise RpcError(E_NOT_ENOUGH_MONEY, "The stake does not cover the fee")
        parsed, text = self.own_destination(wallet)
        built = wallet.build([stake], [(parsed, text, stake["amount"] - fee)], fee, kind="unstake")
        return {"tx_hash": built["tx_hash"], "tx_metadata": built["tx_metadata"], "fee": fee,
                "amount": stake["amount"] - fee}


def make_handler(rpc, user, password, scenario):
    issued = set()  # every nonce of every connection, for the scenario "accept_replayed_nonce"

    class WalletHandler(Handler):
        def setup(self):
            super().setup()
            self.digest = Connection(issued)

        def challenge(self, stale=False):
            headers = [("WWW-Authenticate", c) for c in self.digest.challenges(stale)]
            self.reply(401, b"", "text/html", headers)

        def do_GET(self):
            self.do_POST()

        def do_POST(self):
            body = self.read_body()
            if body is None:
                return
            # Faults of the transport: a connection closed once the body is read (whether or not it was
            # authenticated), and a Digest check that lets a replayed request through.
            if scenario.rule("wallet", "transport", "after_body") is not None:
                self.drop()
                return
            replay = scenario.section("wallet").get("accept_replayed_nonce") is True
            verdict = self.digest.check(self.headers.get("Authorization"), self.command, self.path, user, password,
                                        accept_replay=replay)
            if verdict != "ok":
                self.challenge(stale=verdict == "stale")
                return
            if self.path != "/json_rpc" or self.command != "POST":
                self.reply(404, b"")
                return
            try:
                request = json.loads(body.decode("utf-8"))
            except (ValueError, UnicodeDecodeError):
                request = None
            if not isinstance(request, dict):
                self.reply(200, dumps({"id": 0, "jsonrpc": "2.0", "error": {"code": -32700, "message": "Parse error"}}))
                return
            method = request.get("method")
            params = request.get("params", {})
            if params is None:
                params = {}
            reqlog.log(PROGRAM, method=method, params=params)
            rule = scenario.rule("wallet", "methods", method) if isinstance(method, str) else None
            # The caller loses the connection at once, while the request goes on unanswered: a program that is
            # still relaying when its caller has already given up.
            unanswered = isinstance(rule, dict) and rule.get("drop_first") is True
            if unanswered:
                self.drop()

            def compute():
                if not isinstance(method, str):
                    raise RpcError(-32600, "Invalid Request")
                if not isinstance(params, dict):
                    raise _bad_params()
                return rpc.call(method, params)

            try:
                result = outcome(rule, compute, jsonrpc=True, request_id=request.get("id"))
            except Exception as error:  # a fault of the stand-in or of the disk: report it, keep serving
                traceback.print_exc()
                result = (200, dumps({"id": request.get("id"), "jsonrpc": "2.0",
                                      "error": {"code": E_UNKNOWN, "message": f"internal error: {error}"}}))
            if not unanswered:
                self.send_outcome(result)

    return WalletHandler


def parse_args(argv):
    parser = argparse.ArgumentParser(prog=PROGRAM, allow_abbrev=False, add_help=False,
                                     description="Local stand-in of the wallet RPC program; see README.md.")
    parser.add_argument("--wallet-dir", required=True)
    parser.add_argument("--rpc-bind-ip", required=True, choices=["127.0.0.1"])
    parser.add_argument("--rpc-bind-port", required=True, type=int)
    parser.add_argument("--daemon-address", required=True)
    parser.add_argument("--rpc-ssl", required=True, choices=["disabled"])
    parser.add_argument("--daemon-ssl", required=True, choices=["disabled"])
    parser.add_argument("--allow-mismatched-daemon-version", required=True, action="store_true")
    parser.add_argument("--log-file", required=True)
    parser.add_argument("--log-level", required=True, type=int)
    parser.add_argument("--network", default=None, help=argparse.SUPPRESS)
    args = parser.parse_args(argv)
    match = re.fullmatch(r"127\.0\.0\.1:(\d{1,5})", args.daemon_address)
    if not match or not 0 < int(match.group(1)) < 65536:
        parser.error("--daemon-address must be 127.0.0.1:<port>")
    if not 0 < args.rpc_bind_port < 65536:
        parser.error("--rpc-bind-port must be 1 to 65535")
    args.daemon_port = int(match.group(1))
    return args


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    try:
        net = network_file.load(args.network)
    except network_file.NetworkError as error:
        print(f"{PROGRAM}: {error}", file=sys.stderr)
        return 2
    wallet_dir = os.path.abspath(args.wallet_dir)
    if not os.path.isdir(wallet_dir):
        print(f"{PROGRAM}: no wallet directory {wallet_dir}", file=sys.stderr)
        return 1
    scenario = Scenario()
    rpc = WalletRpc(net, wallet_dir, DaemonClient("127.0.0.1", args.daemon_port), scenario)
    password = secrets.token_urlsafe(LOGIN_PASSWORD_BYTES)
    try:
        server = Server(("127.0.0.1", args.rpc_bind_port), make_handler(rpc, USER, password, scenario))
    except OSError as error:
        print(f"{PROGRAM}: cannot listen on 127.0.0.1:{args.rpc_bind_port}: {error}", file=sys.stderr)
        return 1
    stop = threading.Event()

    def on_signal(signum, frame):
        if signum == signal.SIGTERM and scenario.section("wallet").get("ignore_sigterm"):
            return
        stop.set()

    # Before the login appears: whoever reads it may end the process at once, and the end is then a clean one.
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    login = os.path.abspath(f"monero-wallet-rpc.{args.rpc_bind_port}.login")
    storage.atomic_write(login, f"{USER}:{password}".encode("ascii"))
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()
    while not stop.wait(0.1):
        pass
    # A clean end keeps what the wallet learnt, as the program of the protocol family does, but never waits
    # for a long request: without the lock at hand it ends without storing.
    if rpc.lock.acquire(timeout=0.3):
        try:
            rpc.close_current()
        except (OSError, RpcError):
            pass
    try:
        os.unlink(login)
    except OSError:
        pass
    os._exit(0)

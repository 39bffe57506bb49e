"""The node daemon stand-in: the simulated chain and the daemon RPC that answers for it.

One `Chain` holds the blocks, the transaction pool and the spent key images. `DaemonService` turns HTTP
requests (a path and a body) into replies; the same service answers the plain loopback port ("own node")
and the operator's gateway route, which admits only the paths and methods that the wallet's daemon facade
lets through and adds the identity headers.
"""

import json
import os
import sys
import threading
import time

from . import chain, keys, reqlog
from .httpcommon import RpcError

ROUTES = frozenset([
    "getblocks.bin", "get_blocks.bin", "get_blocks_by_height.bin", "gethashes.bin", "get_hashes.bin",
    "get_o_indexes.bin", "getouts.bin", "get_outs.bin", "get_output_distribution.bin",
    "get_transaction_pool_hashes.bin", "getinfo", "get_info", "getheight", "get_height", "gettransactions",
    "get_transactions", "get_transaction_pool", "get_transaction_pool_stats", "get_transaction_pool_hashes",
    "is_key_image_spent", "sendrawtransaction", "send_raw_transaction", "get_outs",
])
METHODS = frozenset([
    "get_version", "get_info", "get_block_count", "getblockcount", "get_last_block_header",
    "get_block_header_by_height", "get_block_header_by_hash", "get_block_headers_range",
    "get_output_distribution", "get_output_histogram", "get_fee_estimate", "hard_fork_info", "get_tamr_stake",
    "get_transaction_pool_backlog", "get_block", "getblock", "get_height",
])
MAX_BLOCKS_PER_REQUEST = 1000
MAX_REPLY_BYTES = 6 << 20
VERSION = 0x30010


class Chain:
    def __init__(self, network, state_dir=None, day_blocks=chain.DEFAULT_DAY_BLOCKS):
        self.network = network
        self.day_blocks = day_blocks
        self.lock = threading.RLock()
        self.blocks = []
        self.txs = {}
        self.outputs = []
        self.spent_images = {}
        self.spent_outputs = {}
        self.pool = {}
        self.pool_images = {}
        self.pool_outputs = {}
        self.miner_address = ""
        self.miner = None
        self.path = os.path.join(state_dir, "chain.jsonl") if state_dir else None
        self._apply(chain.genesis_block(network))
        if self.path:
            self._load()

    # -- state ---------------------------------------------------------------------------------------

    def count(self):
        return len(self.blocks)

    def top(self):
        return self.blocks[-1]

    def _apply(self, block):
        height = block["height"]
        entries = [(block["miner_tx_hash"], block["miner_tx"])] + [(t["hash"], t["tx"]) for t in block["txs"]]
        for position, (txid, tx) in enumerate(entries):
            indices = []
            for index, out in enumerate(tx["vout"]):
                indices.append(len(self.outputs))
                self.outputs.append({"tx_hash": txid, "index": index, "amount": out["amount"],
                                     "key": out["target"]["key"], "height": height,
                                     "coinbase": position == 0, "stake": (out.get("zarn_stake") or {}).get("term_days")})
            for item in tx["vin"]:
                if "key" in item:
                    self.spent_images[item["key"]["k_image"]] = txid
                    self.spent_outputs[item["key"]["key_offsets"][0]] = txid
            self.txs[txid] = {"tx": tx, "height": height, "output_indices": indices,
                              "timestamp": block["timestamp"], "coinbase": position == 0}
            self._unpool(txid, tx)
        self.blocks.append(block)

    def _unpool(self, txid, tx):
        if txid in self.pool:
            del self.pool[txid]
        for item in tx["vin"]:
            if "key" in item:
                self.pool_images.pop(item["key"]["k_image"], None)
                self.pool_outputs.pop(item["key"]["key_offsets"][0], None)

    @staticmethod
    def _header(block):
        return {"height": block["height"], "prev_hash": block["prev_hash"], "timestamp": block["timestamp"],
                "nonce": block["nonce"], "miner_tx_hash": block["miner_tx_hash"],
                "tx_hashes": [t["hash"] for t in block["txs"]]}

    def _load(self):
        try:
            with open(self.path, "rb") as handle:
                lines = handle.read().split(b"\n")
        except FileNotFoundError:
            return
        good = 0
        for line in lines:
            if not line.strip():
                continue
            try:
                block = json.loads(line.decode("utf-8"))
                if block["height"] != self.count() or block["prev_hash"] != self.top()["hash"] \
                        or block["hash"] != chain.block_hash(self._header(block)):
                    raise ValueError("block does not follow the chain")
                self._apply(block)
                good += 1
            except (ValueError, KeyError, TypeError) as error:
                print(f"localnet: {self.path}: stopped at block {self.count()}: {error}", file=sys.stderr)
                break
        if good != sum(1 for line in lines if line.strip()):
            self._rewrite()

    def _rewrite(self):
        from . import storage
        data = b"".join(chain.canonical(b) + b"\n" for b in self.blocks[1:])
        storage.atomic_write(self.path, data, 0o644)

    def _persist(self, blocks):
        if not self.path or not blocks:
            return
        with open(self.path, "ab") as handle:
            for block in blocks:
                handle.write(chain.canonical(block) + b"\n")
            handle.flush()
            os.fsync(handle.fileno())

    # -- transactions --------------------------------------------------------------------------------

    def set_miner(self, address):
        with self.lock:
            if not address:
                self.miner_address, self.miner = "", None
                return
            parsed = keys.parse_address(self.network["address_prefix"], address)
            if parsed is None or parsed["kind"] == "integrated":
                raise RpcError(-2, "not a standard address or subaddress of this network")
            self.miner_address, self.miner = address, parsed

    def _check(self, tx, txid, pool_aware=True):
        """Raise chain.TxError with a reason (and a flag name) when the transaction cannot enter a block."""
        chain.check_shape(tx)
        if chain.is_coinbase(tx):
            raise chain.TxError("a coinbase cannot be relayed", "invalid_input")
        if len(tx["vin"]) > chain.MAX_INPUTS:
            raise chain.TxError("transaction too big", "too_big")
        total_in, seen_images, seen_outputs = 0, set(), set()
        for item in tx["vin"]:
            key = item.get("key")
            if key is None:
                raise chain.TxError("malformed input", "invalid_input")
            index, image = key["key_offsets"][0], key["k_image"]
            if index >= len(self.outputs):
                raise chain.TxError("input refers to an unknown output", "invalid_input")
            out = self.outputs[index]
            if key["amount"] != out["amount"]:
                raise chain.TxError("input amount differs from its output", "invalid_input")
            if image in seen_images or index in seen_outputs or image in self.spent_images \
                    or index in self.spent_outputs \
                    or (pool_aware and (self.pool_images.get(image, txid) != txid
                                        or self.pool_outputs.get(index, txid) != txid)):
                raise chain.TxError("double spend", "double_spend")
            if self.count() < chain.unlock_height(out["height"], out["coinbase"], out["stake"], self.day_blocks):
                raise chain.TxError("input is still locked", "invalid_input")
            seen_images.add(image)
            seen_outputs.add(index)
            total_in += key["amount"]
        keys_seen = set()
        total_out = 0
        for out in tx["vout"]:
            if out["target"]["key"] in keys_seen:
                raise chain.TxError("repeated output key", "invalid_output")
            keys_seen.add(out["target"]["key"])
            if "zarn_stake" in out and not chain.staking_active(self.count(), self.network):
                raise chain.TxError("staking is not active yet", "invalid_output")
            total_out += out["amount"]
        fee = chain.fee_of(tx)
        if total_in != total_out + fee:
            raise chain.TxError("inputs and outputs do not balance", "overspend")
        if fee < chain.FEE_PER_WEIGHT * chain.weight(tx):
            raise chain.TxError("fee too low", "fee_too_low")

    def submit(self, blob, do_not_relay=False):
        reply = {"status": "OK", "reason": "", "double_spend": False, "fee_too_low": False, "invalid_input": False,
                 "invalid_output": False, "low_mixin": False, "not_relayed": False, "overspend": False,
                 "sanity_check_failed": False, "too_big": False, "too_few_outputs": False, "untrusted": False}
        try:
            tx = chain.tx_from_blob(blob)
        except chain.TxError as error:
            reply.update(status="Failed", reason=str(error), sanity_check_failed=True)
            return reply, None
        with self.lock:
            txid = chain.tx_id(tx, self.network)
            if txid in self.pool or txid in self.txs:
                return reply, txid
            try:
                self._check(tx, txid)
            except chain.TxError as error:
                flag = error.args[1] if len(error.args) > 1 else "sanity_check_failed"
                reply.update(status="Failed", reason=error.args[0])
                reply[flag] = True
                return reply, txid
            # Kept as given: a node lists such a transaction but its relay must leave it alone.
            self.pool[txid] = {"tx": tx, "blob": blob, "received": int(time.time()), "do_not_relay": do_not_relay}
            for item in tx["vin"]:
                self.pool_images[item["key"]["k_image"]] = txid
                self.pool_outputs[item["key"]["key_offsets"][0]] = txid
            return reply, txid

    def mine(self, blocks, address=None, nonce=0):
        recipient = self.miner
        if address:
            recipient = keys.parse_address(self.network["address_prefix"], address)
            if recipient is None or recipient["kind"] == "integrated":
                raise RpcError(-2, "not a standard address or subaddress of this network")
        made = []
        with self.lock:
            for _ in range(blocks):
                included, fees = [], 0
                for txid, entry in list(self.pool.items()):
                    try:
                        self._check(entry["tx"], txid)
                    except chain.TxError:
                        self._unpool(txid, entry["tx"])
                        continue
                    included.append({"hash": txid, "tx": entry["tx"]})
                    fees += chain.fee_of(entry["tx"])
                height = self.count()
                prev = self.top()["hash"]
                miner_tx = chain.coinbase_tx(height, prev, recipient, chain.BLOCK_REWARD + fees)
                block = {"height": height, "prev_hash": prev,
                         "timestamp": max(int(time.time()), self.top()["timestamp"]),
                         "nonce": nonce, "miner_tx": miner_tx,
                         "miner_tx_hash": chain.tx_id(miner_tx, self.network), "txs": included}
                block["hash"] = chain.block_hash(self._header(block))
                self._apply(block)
                made.append(block)
            self._persist(made)
        return [b["hash"] for b in made]

    # -- replies -------------------------------------------------------------------------------------

    def header(self, block):
        weight = sum(chain.weight(t["tx"]) for t in block["txs"]) + 1
        return {"block_size": weight, "block_weight": weight, "cumulative_difficulty": block["height"] + 1,
                "depth": self.count() - 1 - block["height"], "difficulty": 1, "hash": block["hash"],
                "height": block["height"], "major_version": 16, "minor_version": 16,
                "miner_tx_hash": block["miner_tx_hash"], "nonce": block["nonce"], "num_txes": len(block["txs"]),
                "orphan_status": False, "pow_hash": "", "prev_hash": block["prev_hash"],
                "reward": sum(o["amount"] for o in block["miner_tx"]["vout"]), "timestamp": block["timestamp"],
                "wide_cumulative_difficulty": hex(block["height"] + 1), "wide_difficulty": "0x1"}

    def info(self):
        count = self.count()
        top = self.top()
        return {"status": "OK", "untrusted": False, "height": count, "target_height": count,
                "nettype": self.network["nettype"], "mainnet": self.network["nettype"] == "mainnet",
                "testnet": False, "stagenet": False,
                "zarn_rules_version": self.network["rules_version"],
                "zarn_staking_activation_height": self.network["staking_height"],
                "top_block_hash": top["hash"], "difficulty": 1, "cumulative_difficulty": count,
                "tx_count": len(self.txs) - count, "tx_pool_size": len(self.pool), "synchronized": True,
                "offline": False, "busy_syncing": False, "version": "localnet", "target": 120,
                "database_size": 0, "free_space": 0, "incoming_connections_count": 0,
                "outgoing_connections_count": 0, "white_peerlist_size": 0, "grey_peerlist_size": 0,
                "start_time": 0, "update_available": False, "was_bootstrap_ever_used": False}

    def transactions(self, hashes, decode):
        txs, missed = [], []
        for txid in hashes:
            if not isinstance(txid, str):
                continue
            known = self.txs.get(txid)
            pooled = self.pool.get(txid)
            if known is None and pooled is None:
                missed.append(txid)
                continue
            tx = known["tx"] if known else pooled["tx"]
            entry = {"tx_hash": txid, "as_hex": chain.tx_blob(tx), "pruned_as_hex": "", "prunable_as_hex": "",
                     "prunable_hash": "", "double_spend_seen": False, "in_pool": known is None}
            if known:
                entry.update(block_height=known["height"], block_timestamp=known["timestamp"],
                             confirmations=self.count() - known["height"], output_indices=known["output_indices"])
            else:
                entry.update(block_height=0, block_timestamp=0, confirmations=0, received_timestamp=pooled["received"],
                             relayed=True, output_indices=[])
            if decode:
                entry["as_json"] = json.dumps(tx, sort_keys=True)
            txs.append(entry)
        return {"status": "OK", "untrusted": False, "txs": txs, "missed_tx": missed,
                "txs_as_hex": [t["as_hex"] for t in txs]}

    def key_images(self, images):
        status = []
        for image in images:
            if image in self.spent_images:
                status.append(1)
            elif image in self.pool_images:
                status.append(2)
            else:
                status.append(0)
        return {"status": "OK", "untrusted": False, "spent_status": status}

    def pool_reply(self):
        transactions, spent = [], {}
        for txid, entry in self.pool.items():
            tx = entry["tx"]
            transactions.append({"id_hash": txid, "tx_blob": entry["blob"], "tx_json": json.dumps(tx, sort_keys=True),
                                 "blob_size": len(entry["blob"]) // 2, "weight": chain.weight(tx),
                                 "fee": chain.fee_of(tx), "receive_time": entry["received"],
                                 "double_spend_seen": False, "kept_by_block": False, "relayed": True,
                                 "do_not_relay": entry.get("do_not_relay", False), "last_failed_height": 0, "last_failed_id_hash": "0" * 64,
                                 "max_used_block_height": self.count() - 1, "max_used_block_id_hash": self.top()["hash"],
                                 "last_relayed_time": entry["received"]})
            for item in tx["vin"]:
                spent.setdefault(item["key"]["k_image"], []).append(txid)
        return {"status": "OK", "untrusted": False, "transactions": transactions,
                "spent_key_images": [{"id_hash": k, "txs_hashes": v} for k, v in spent.items()]}

    def blocks_from(self, start, limit):
        limit = max(1, min(int(limit), MAX_BLOCKS_PER_REQUEST))
        out, size = [], 0
        for block in self.blocks[start:start + limit]:
            # Stay well below the 16 MiB that the wallet's daemon facade takes from a reply.
            size += len(chain.canonical(block))
            if out and size > MAX_REPLY_BYTES:
                break
            txs = [{"tx_hash": t["hash"], "tx": t["tx"], "output_indices": self.txs[t["hash"]]["output_indices"]}
                   for t in block["txs"]]
            out.append({"height": block["height"], "hash": block["hash"], "prev_hash": block["prev_hash"],
                        "timestamp": block["timestamp"], "miner_tx_hash": block["miner_tx_hash"],
                        "miner_tx": block["miner_tx"],
                        "miner_output_indices": self.txs[block["miner_tx_hash"]]["output_indices"], "txs": txs})
        return {"status": "OK", "untrusted": False, "start_height": start, "current_height": self.count(),
                "blocks": out}

    def stake_info(self):
        staked = sum(o["amount"] for i, o in enumerate(self.outputs) if o["stake"] and i not in self.spent_outputs)
        return {"status": "OK", "untrusted": False, "active": chain.staking_active(self.count(), self.network),
                "activation_height": self.network["staking_height"], "height": self.count(),
                "day_blocks": self.day_blocks, "terms": list(chain.STAKE_TERMS), "total_staked": staked}


def _int_param(params, name, default=None):
    value = params.get(name, default)
    if not isinstance(value, int) or isinstance(value, bool):
        raise RpcError(-32602, f"'{name}' must be an integer")
    return value


class DaemonService:
    """Daemon RPC over one Chain. `program` is "daemon" (plain port) or "gateway"."""

    def __init__(self, chain_state, scenario, program):
        self.chain = chain_state
        self.scenario = scenario
        self.program = program

    def json_rpc(self, method, params):
        c = self.chain
        with c.lock:
            if method == "get_version":
                return {"status": "OK", "untrusted": False, "version": VERSION, "release": True}
            if method == "get_info":
                return c.info()
            if method in ("get_block_count", "getblockcount"):
                return {"status": "OK", "untrusted": False, "count": c.count()}
            if method == "get_height":
                return {"status": "OK", "untrusted": False, "height": c.count(), "hash": c.top()["hash"]}
            if method == "get_last_block_header":
                return {"status": "OK", "untrusted": False, "block_header": c.header(c.top())}
            if method == "get_block_header_by_height":
                height = _int_param(params, "height")
                if height < 0 or height >= c.count():
                    raise RpcError(-2, f"Requested block height: {height} greater than current top block height: {c.count() - 1}")
                return {"status": "OK", "untrusted": False, "block_header": c.header(c.blocks[height])}
            if method == "get_block_header_by_hash":
                wanted = params.get("hash")
                for block in c.blocks:
                    if block["hash"] == wanted:
                        return {"status": "OK", "untrusted": False, "block_header": c.header(block)}
                raise RpcError(-5, "Internal error: can't get block by hash")
            if method == "get_block_headers_range":
                start, end = _int_param(params, "start_height"), _int_param(params, "end_height")
                if start < 0 or end < start or end >= c.count() or end - start >= MAX_BLOCKS_PER_REQUEST:
                    raise RpcError(-2, "Invalid start/end heights.")
                return {"status": "OK", "untrusted": False, "headers": [c.header(b) for b in c.blocks[start:end + 1]]}
            if method in ("get_block", "getblock"):
                if "hash" in params:
                    matches = [b for b in c.blocks if b["hash"] == params["hash"]]
                    if not matches:
                        raise RpcError(-5, "Internal error: can't get block by hash")
                    block = matches[0]
                else:
                    height = _int_param(params, "height", 0)
                    if height < 0 or height >= c.count():
                        raise RpcError(-2, "Requested block height too big")
                    block = c.blocks[height]
                body = {"major_version": 16, "minor_version": 16, "timestamp": block["timestamp"],
                        "prev_id": block["prev_hash"], "nonce": block["nonce"], "miner_tx": block["miner_tx"],
                        "tx_hashes": [t["hash"] for t in block["txs"]]}
                return {"status": "OK", "untrusted": False, "block_header": c.header(block),
                        "miner_tx_hash": block["miner_tx_hash"], "tx_hashes": body["tx_hashes"],
                        "json": json.dumps(body, sort_keys=True), "blob": chain.canonical(body).hex()}
            if method == "get_fee_estimate":
                return {"status": "OK", "untrusted": False, "fee": chain.FEE_PER_WEIGHT, "quantization_mask": 1,
                        "fees": [chain.FEE_PER_WEIGHT] * 4}
            if method == "hard_fork_info":
                return {"status": "OK", "untrusted": False, "version": 16, "enabled": True, "earliest_height": 1,
                        "state": 0, "threshold": 0, "votes": 0, "voting": 16, "window": 0}
            if method == "get_tamr_stake":
                return c.stake_info()
            if method == "get_transaction_pool_backlog":
                return {"status": "OK", "untrusted": False,
                        "backlog": [{"weight": chain.weight(e["tx"]), "fee": chain.fee_of(e["tx"]),
                                     "time_in_pool": int(time.time()) - e["received"]} for e in c.pool.values()]}
            if method == "get_output_histogram":
                return {"status": "OK", "untrusted": False, "histogram": []}
            if method == "get_output_distribution":
                return {"status": "OK", "untrusted": False, "distributions": []}
        raise RpcError(-32601, "Method not found")

    def path(self, path, params):
        c = self.chain
        with c.lock:
            if path in ("get_height", "getheight"):
                return {"status": "OK", "untrusted": False, "height": c.count(), "hash": c.top()["hash"]}
            if path in ("get_info", "getinfo"):
                return c.info()
            if path in ("get_transactions", "gettransactions"):
                hashes = params.get("txs_hashes")
                if not isinstance(hashes, list):
                    return {"status": "Failed to parse hex representation of transaction hash", "untrusted": False}
                if any(not isinstance(h, str) or not chain.HEX64.match(h) for h in hashes):
                    return {"status": "Failed to parse hex representation of transaction hash", "untrusted": False}
                return c.transactions(hashes, bool(params.get("decode_as_json")))
            if path == "is_key_image_spent":
                images = params.get("key_images")
                if not isinstance(images, list) or any(not isinstance(i, str) or not chain.HEX64.match(i) for i in images):
                    return {"status": "Failed", "untrusted": False}
                return c.key_images(images)
            if path in ("get_transaction_pool",):
                return c.pool_reply()
            if path == "get_transaction_pool_hashes":
                return {"status": "OK", "untrusted": False, "tx_hashes": list(c.pool)}
            if path == "get_transaction_pool_stats":
                return {"status": "OK", "untrusted": False,
                        "pool_stats": {"txs_total": len(c.pool), "fee_total": sum(chain.fee_of(e["tx"]) for e in c.pool.values())}}
            if path in ("get_blocks.bin", "getblocks.bin"):
                start = params.get("start_height", 0)
                if not isinstance(start, int) or start < 0:
                    return {"status": "Failed", "untrusted": False}
                return c.blocks_from(start, params.get("max_count", MAX_BLOCKS_PER_REQUEST)
                                     if isinstance(params.get("max_count"), int) else MAX_BLOCKS_PER_REQUEST)
            if path == "get_outs":
                wanted = params.get("outputs") or []
                outs = []
                for item in wanted:
                    index = item.get("index") if isinstance(item, dict) else None
                    if not isinstance(index, int) or not 0 <= index < len(c.outputs):
                        return {"status": "Failed", "untrusted": False}
                    out = c.outputs[index]
                    outs.append({"key": out["key"], "mask": "", "height": out["height"], "txid": out["tx_hash"],
                                 "unlocked": c.count() >= chain.unlock_height(out["height"], out["coinbase"],
                                                                              out["stake"], c.day_blocks)})
                return {"status": "OK", "untrusted": False, "outs": outs}
        if path in ("send_raw_transaction", "sendrawtransaction"):
            blob = params.get("tx_as_hex")
            if not isinstance(blob, str):
                return {"status": "Failed", "reason": "no transaction", "untrusted": False}
            reply, _ = c.submit(blob, params.get("do_not_relay") is True)
            return reply
        if path.endswith(".bin"):
            return {"status": "Failed", "reason": "not served by the localnet daemon", "untrusted": False}
        return None

    def control(self, path, params):
        c = self.chain
        if path == "localnet/mine":
            blocks = _int_param(params, "blocks", 1)
            if not 0 <= blocks <= 100000:
                raise RpcError(-32602, "'blocks' must be 0 to 100000")
            address = params.get("address") or None
            hashes = c.mine(blocks, address)
            return {"status": "OK", "height": c.count(), "blocks": hashes[-10:]}
        if path == "localnet/miner":
            c.set_miner(params.get("address") or "")
            return {"status": "OK", "address": c.miner_address}
        if path == "localnet/status":
            with c.lock:
                return {"status": "OK", "height": c.count(), "top": c.top()["hash"], "pool": list(c.pool),
                        "miner": c.miner_address}
        return None

    def allowed(self, path, body):
        if path == "json_rpc":
            try:
                method = json.loads(body.decode("utf-8")).get("method")
            except (ValueError, AttributeError, UnicodeDecodeError):
                return False
            return method in METHODS
        return path in ROUTES


def log_request(program, path, method, params, status):
    reqlog.log(program, path=path, method=method, params=params, status=status)

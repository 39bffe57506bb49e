"""The simulated chain: transaction and block format and the rules shared by the daemon and the wallet.

Transactions are JSON objects shaped like the protocol family's decoded form ("version", "vin", "vout",
"extra", "rct_signatures"), carried as the hex of their canonical JSON bytes. Amounts are in the clear.
Every output carries a key: the hash of the transaction's public key, the recipient's public view and spend
keys and the output's position, so a wallet finds its outputs by recomputing the hash for its addresses.
An input names one earlier output by its global index (a ring of one) and carries the spender's key image;
the daemon refuses a second spend of the same output or key image. Spend authority is not checked: the
stand-in trusts its own wallets.

A transaction's id is the SHA-256 of its bytes, with two fixed exceptions taken from the network file: the
genesis coinbase has the network's genesis transaction id, and the one transaction that spends the genesis
output (the founder migration) has the network's founder migration id.
"""

import hashlib
import json
import re

from . import keys

COIN = 100000000
BLOCK_REWARD = 10 * COIN
MINED_UNLOCK_BLOCKS = 60
SPENDABLE_AGE = 10
FEE_PER_WEIGHT = 20000
MAX_INPUTS = 64
STAKE_TERMS = (10, 30, 90, 180, 365)
DEFAULT_DAY_BLOCKS = 720
GENESIS_OUTPUT = 0

HEX64 = re.compile(r"\A[0-9a-f]{64}\Z")


class TxError(Exception):
    pass


def canonical(value):
    return json.dumps(value, sort_keys=True, separators=(",", ":")).encode("utf-8")


def make_extra(tx_public, payment_id=None):
    extra = [1] + list(tx_public)
    if payment_id:
        extra += [2, 9, 1] + list(payment_id)
    return extra


def parse_extra(extra):
    """(transaction public key, payment id or None) from an "extra" array."""
    public, payment_id = None, None
    if not isinstance(extra, list) or not all(isinstance(b, int) and 0 <= b < 256 for b in extra):
        return None, None
    data = bytes(extra)
    i = 0
    while i < len(data):
        tag = data[i]
        if tag == 1 and i + 33 <= len(data):
            public = data[i + 1:i + 33]
            i += 33
        elif tag == 2 and i + 2 <= len(data):
            size = data[i + 1]
            field = data[i + 2:i + 2 + size]
            if size == 9 and field[:1] == b"\x01":
                payment_id = field[1:]
            i += 2 + size
        else:
            break
    return public, payment_id


def spends_genesis(tx):
    return any(isinstance(i, dict) and "key" in i and i["key"].get("key_offsets") == [GENESIS_OUTPUT]
               for i in tx.get("vin", []))


def tx_id(tx, network):
    vin = tx.get("vin") or [{}]
    if "gen" in vin[0] and vin[0]["gen"].get("height") == 0:
        return network["genesis_transaction"]
    if spends_genesis(tx):
        return network["founder_migration"]
    return hashlib.sha256(canonical(tx)).hexdigest()


def tx_blob(tx):
    return canonical(tx).hex()


def tx_from_blob(blob):
    try:
        tx = json.loads(bytes.fromhex(blob).decode("utf-8"))
    except (ValueError, TypeError, UnicodeDecodeError) as error:
        raise TxError("the transaction is not valid hex of JSON") from error
    check_shape(tx)
    return tx


def weight(tx):
    return 1 + len(tx.get("vin", [])) + len(tx.get("vout", []))


def fee_of(tx):
    return tx.get("rct_signatures", {}).get("txnFee", 0)


def is_coinbase(tx):
    vin = tx.get("vin") or []
    return len(vin) == 1 and "gen" in vin[0]


def _int(value):
    return isinstance(value, int) and not isinstance(value, bool)


def check_shape(tx):
    """Refuse anything that is not a well-formed transaction of this format."""
    if not isinstance(tx, dict) or tx.get("version") != 2 or not isinstance(tx.get("vin"), list) \
            or not isinstance(tx.get("vout"), list) or not isinstance(tx.get("rct_signatures"), dict):
        raise TxError("malformed transaction")
    if not tx["vin"] or not tx["vout"]:
        raise TxError("a transaction needs inputs and outputs")
    for item in tx["vin"]:
        if not isinstance(item, dict) or len(item) != 1:
            raise TxError("malformed input")
        if "key" in item:
            key = item["key"]
            if not isinstance(key, dict) or not _int(key.get("amount")) or key["amount"] <= 0 \
                    or not isinstance(key.get("key_offsets"), list) or len(key["key_offsets"]) != 1 \
                    or not _int(key["key_offsets"][0]) or key["key_offsets"][0] < 0 \
                    or not isinstance(key.get("k_image"), str) or not HEX64.match(key["k_image"]):
                raise TxError("malformed input")
        elif "gen" not in item or not isinstance(item["gen"], dict) or not _int(item["gen"].get("height")):
            raise TxError("malformed input")
    for item in tx["vout"]:
        if not isinstance(item, dict) or not _int(item.get("amount")) or item["amount"] <= 0 \
                or not isinstance(item.get("target"), dict) or not isinstance(item["target"].get("key"), str) \
                or not HEX64.match(item["target"]["key"]):
            raise TxError("malformed output")
        stake = item.get("zarn_stake")
        if stake is not None and (not isinstance(stake, dict) or stake.get("term_days") not in STAKE_TERMS):
            raise TxError("malformed stake output")
    fee = tx["rct_signatures"].get("txnFee")
    if not _int(fee) or fee < 0:
        raise TxError("malformed fee")
    public, _ = parse_extra(tx.get("extra"))
    if public is None:
        raise TxError("the transaction has no public key")


def unlock_height(output_height, coinbase, stake_term=None, day_blocks=DEFAULT_DAY_BLOCKS):
    """The block count from which an output may be spent."""
    if stake_term:
        return output_height + stake_term * day_blocks
    return output_height + (MINED_UNLOCK_BLOCKS if coinbase else SPENDABLE_AGE)


def staking_active(block_count, network):
    return block_count > network["staking_height"]


def block_hash(header):
    return hashlib.sha256(b"zarn-localnet-block" + canonical(header)).hexdigest()


def genesis_block(network):
    founder = keys.parse_address(network["address_prefix"], network["founder"])
    if founder is None or founder["kind"] != "standard":
        raise TxError("the network's founder address is not a valid standard address")
    tx_public = hashlib.sha256(b"zarn-localnet-genesis" + network["genesis"].encode()).digest()
    tx = {
        "version": 2,
        "unlock_time": MINED_UNLOCK_BLOCKS,
        "vin": [{"gen": {"height": 0}}],
        "vout": [{"amount": network["genesis_amount"],
                  "target": {"key": keys.output_key(tx_public, founder["spend"], founder["view"], 0)}}],
        "extra": make_extra(tx_public),
        "rct_signatures": {"type": 0, "txnFee": 0},
    }
    return {"height": 0, "hash": network["genesis"], "prev_hash": "0" * 64, "timestamp": 0, "nonce": 0,
            "miner_tx": tx, "miner_tx_hash": network["genesis_transaction"], "txs": []}


def coinbase_tx(height, prev_hash, recipient, amount):
    """The reward transaction of a block; recipient is a parsed address or None (burnt)."""
    tx_public = hashlib.sha256(b"zarn-localnet-coinbase" + height.to_bytes(8, "little") + prev_hash.encode()).digest()
    if recipient is None:
        key = hashlib.sha256(b"zarn-localnet-burn" + tx_public).hexdigest()
    else:
        key = keys.output_key(tx_public, recipient["spend"], recipient["view"], 0)
    return {
        "version": 2,
        "unlock_time": height + MINED_UNLOCK_BLOCKS,
        "vin": [{"gen": {"height": height}}],
        "vout": [{"amount": amount, "target": {"key": key}}],
        "extra": make_extra(tx_public),
        "rct_signatures": {"type": 0, "txnFee": 0},
    }

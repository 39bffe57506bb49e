"""HTP rounds of the simulated chain: how the chain splits into rounds and how a node writes foreign rounds.

A round is two or three consecutive blocks that peers exchange and a node imports as one unit. Block 0 (the
genesis) belongs to no round; the first round starts at block count 1 and every round starts where the one
before it ended. The size of a round follows from its first block alone: three blocks when the last hex
digit of that block's hash is odd, else two. So the boundaries are fixed once the blocks exist, every node
derives the same ones, and a chain whose tip lies inside a round has an incomplete last round that no peer
can fetch until more blocks close it.

On the wire a block is the hex of its canonical JSON without the transactions' bodies ("tx_hashes" names
them); the round's "transactions" carry the non-coinbase transactions as the usual transaction blobs.
"""

import json

from . import chain
from .httpcommon import RpcError

# JSON-RPC error codes of the round methods (the node's own; the wallet sees only "error" present).
NO_ROUND = -31
BAD_ROUND = -32
STALE_TIP = -33


def round_size(block):
    return 3 if int(block["hash"][-1], 16) & 1 else 2


def round_starts(blocks):
    """[(start, size)] of every round of the chain, the last possibly incomplete."""
    out, start = [], 1
    while start < len(blocks):
        size = round_size(blocks[start])
        out.append((start, size))
        start += size
    return out


def is_boundary(blocks, count):
    """True when `count` blocks end exactly after a whole round (the genesis alone counts)."""
    if count == 1:
        return True
    return any(start + size == count for start, size in round_starts(blocks[:count]))


def _cached_starts(state):
    """{start: size} of every round of `state`'s chain, kept up to date between calls.

    A round's size follows from its first block, so a cached entry holds as long as that block is still
    there; entries are dropped from the end while their first block has changed (a replaced branch).
    """
    cache = state.__dict__.setdefault("_round_cache", {"list": [], "sizes": {}, "ends": set()})
    blocks, entries = state.blocks, cache["list"]
    while entries and (entries[-1][0] >= len(blocks) or blocks[entries[-1][0]]["hash"] != entries[-1][2]):
        start, size, _ = entries.pop()
        del cache["sizes"][start]
        cache["ends"].discard(start + size)
    start = entries[-1][0] + entries[-1][1] if entries else 1
    while start < len(blocks):
        size = round_size(blocks[start])
        entries.append((start, size, blocks[start]["hash"]))
        cache["sizes"][start] = size
        cache["ends"].add(start + size)
        start += size
    return cache


def boundary_at(state, count):
    """is_boundary for the live chain of `state`, without walking the whole chain each time."""
    if count == 1:
        return True
    return 1 < count <= state.count() and count in _cached_starts(state)["ends"]


def block_blob(block):
    body = {key: block[key] for key in ("height", "prev_hash", "timestamp", "nonce", "miner_tx", "miner_tx_hash")}
    body["tx_hashes"] = [t["hash"] for t in block["txs"]]
    return chain.canonical(body).hex()


def round_reply(state, start, previous):
    """The complete round that starts at block count `start` right after the block `previous`."""
    with state.lock:
        blocks = state.blocks
        if not isinstance(start, int) or isinstance(start, bool) or start < 1 or start >= len(blocks) \
                or not isinstance(previous, str) or blocks[start - 1]["hash"] != previous:
            raise RpcError(NO_ROUND, "no complete round starts there")
        size = _cached_starts(state)["sizes"].get(start)
        if size is not None and start + size <= len(blocks):
            chosen = blocks[start:start + size]
            return {"status": "OK", "untrusted": False, "blocks": [block_blob(b) for b in chosen],
                    "transactions": [chain.tx_blob(t["tx"]) for b in chosen for t in b["txs"]],
                    "next_height": start + size, "last_block": chosen[-1]["hash"]}
        raise RpcError(NO_ROUND, "no complete round starts there")


def _decode_round(state, round_data):
    """The blocks of one round in the stand-in's block form, checked for shape and hashes only."""
    if not isinstance(round_data, dict):
        raise RpcError(BAD_ROUND, "a round is an object")
    blobs, tx_blobs = round_data.get("blocks"), round_data.get("transactions", [])
    if not isinstance(blobs, list) or len(blobs) not in (2, 3) or not isinstance(tx_blobs, list):
        raise RpcError(BAD_ROUND, "a round holds two or three blocks and a list of transactions")
    txs = {}
    for blob in tx_blobs:
        try:
            tx = chain.tx_from_blob(blob) if isinstance(blob, str) else None
        except chain.TxError:
            tx = None
        if tx is None:
            raise RpcError(BAD_ROUND, "a transaction of the round is not readable")
        txs[chain.tx_id(tx, state.network)] = tx
    blocks = []
    for blob in blobs:
        try:
            body = json.loads(bytes.fromhex(blob).decode("utf-8"))
            block = {"height": body["height"], "prev_hash": body["prev_hash"], "timestamp": body["timestamp"],
                     "nonce": body["nonce"], "miner_tx": body["miner_tx"], "miner_tx_hash": body["miner_tx_hash"],
                     "txs": [{"hash": h, "tx": txs.pop(h)} for h in body["tx_hashes"]]}
            chain.check_shape(block["miner_tx"])
        except (ValueError, TypeError, KeyError, AttributeError, UnicodeDecodeError, chain.TxError) as error:
            raise RpcError(BAD_ROUND, f"a block of the round is not readable: {error}") from error
        block["hash"] = chain.block_hash(state._header(block))
        blocks.append(block)
    if txs:
        raise RpcError(BAD_ROUND, "the round carries transactions that none of its blocks names")
    if round_size(blocks[0]) != len(blocks):
        raise RpcError(BAD_ROUND, "the round's size does not follow from its first block")
    for previous, block in zip(blocks, blocks[1:]):
        if block["prev_hash"] != previous["hash"] or block["height"] != previous["height"] + 1:
            raise RpcError(BAD_ROUND, "the round's blocks do not follow each other")
    return blocks


def _check_and_apply(target, block):
    """Check one block against the chain `target` ends with and append it; RpcError when it does not fit."""
    if block["height"] != target.count() or block["prev_hash"] != target.top()["hash"]:
        raise RpcError(BAD_ROUND, f"block {block['height']} does not follow the chain")
    miner = block["miner_tx"]
    if not chain.is_coinbase(miner) or miner["vin"][0]["gen"].get("height") != block["height"] \
            or block["miner_tx_hash"] != chain.tx_id(miner, target.network):
        raise RpcError(BAD_ROUND, f"block {block['height']} has a bad coinbase")
    fees = 0
    for entry in block["txs"]:
        if entry["hash"] != chain.tx_id(entry["tx"], target.network):
            raise RpcError(BAD_ROUND, "a transaction id does not match its body")
        try:
            target._check(entry["tx"], entry["hash"], pool_aware=False)
        except chain.TxError as error:
            raise RpcError(BAD_ROUND, f"block {block['height']}: {error.args[0]}") from error
        fees += chain.fee_of(entry["tx"])
        # Later transactions of the same block must see this one's spends.
        for item in entry["tx"]["vin"]:
            target.spent_images[item["key"]["k_image"]] = entry["hash"]
            target.spent_outputs[item["key"]["key_offsets"][0]] = entry["hash"]
    if sum(o["amount"] for o in miner["vout"]) != chain.BLOCK_REWARD + fees:
        raise RpcError(BAD_ROUND, f"block {block['height']} pays a wrong reward")
    target._apply(block)


def _replay(state, blocks):
    """A fresh in-memory chain of `blocks` (genesis first), every block after the genesis checked."""
    from .daemon import Chain
    fresh = Chain(state.network, None, state.day_blocks)
    for block in blocks[1:]:
        _check_and_apply(fresh, block)
    return fresh


def _adopt(state, fresh):
    """Take the replayed chain's state, keep the pool transactions that still fit, and store the chain."""
    pooled = [entry["blob"] for entry in state.pool.values()]
    dropped = [chain.tx_blob(t["tx"]) for b in state.blocks if b["hash"] not in {x["hash"] for x in fresh.blocks}
               for t in b["txs"]]
    for name in ("blocks", "txs", "outputs", "spent_images", "spent_outputs", "pool", "pool_images", "pool_outputs"):
        setattr(state, name, getattr(fresh, name))
    if state.path:
        state._rewrite()
    for blob in dropped + pooled:
        state.submit(blob)


def _tip(state):
    return {"status": "OK", "untrusted": False, "next_height": state.count(), "last_block": state.top()["hash"]}


def import_round(state, params):
    """Append one whole round at the tip; the tip must close a round.

    The round is checked block by block on top of the live chain (a replay of the whole chain per round
    would make a long catch-up quadratic); when a block fails, the chain as it was is restored by a replay.
    """
    with state.lock:
        blocks = _decode_round(state, params)
        if blocks[0]["height"] != state.count() or blocks[0]["prev_hash"] != state.top()["hash"]:
            raise RpcError(STALE_TIP, "the round does not start at this node's tip")
        if not boundary_at(state, state.count()):
            raise RpcError(BAD_ROUND, "this node's tip lies inside a round")
        before = list(state.blocks)
        pooled = [entry["blob"] for entry in state.pool.values()]
        try:
            for block in blocks:
                _check_and_apply(state, block)
        except RpcError:
            fresh = _replay(state, before)
            for name in ("blocks", "txs", "outputs", "spent_images", "spent_outputs", "pool", "pool_images",
                         "pool_outputs"):
                setattr(state, name, getattr(fresh, name))
            for blob in pooled:
                state.submit(blob)
            raise
        state._persist(blocks)
        return _tip(state)


def adopt_branch(state, params):
    """Replace the blocks above a round boundary by a branch of whole rounds that carries more work."""
    with state.lock:
        expected, candidate, rounds = params.get("expected_tip"), params.get("candidate_tip"), params.get("rounds")
        if expected != state.top()["hash"]:
            raise RpcError(STALE_TIP, "this node's tip is not the expected one")
        if not isinstance(rounds, list) or not rounds:
            raise RpcError(BAD_ROUND, "a branch holds at least one round")
        branch = []
        for item in rounds:
            decoded = _decode_round(state, item)
            if branch and decoded[0]["prev_hash"] != branch[-1]["hash"]:
                raise RpcError(BAD_ROUND, "the branch's rounds do not follow each other")
            branch.extend(decoded)
        attach = branch[0]["height"]
        if not 1 <= attach <= state.count() or state.blocks[attach - 1]["hash"] != branch[0]["prev_hash"]:
            raise RpcError(BAD_ROUND, "the branch does not attach to this node's chain")
        if not boundary_at(state, attach):
            raise RpcError(BAD_ROUND, "the branch does not attach at a round boundary")
        if branch[-1]["hash"] != candidate:
            raise RpcError(BAD_ROUND, "the branch does not end at the candidate tip")
        new_blocks = state.blocks[:attach] + branch
        # Every block has difficulty 1, so the work of a chain is its block count; equal work: smaller hash wins.
        more_work = len(new_blocks) > state.count() \
            or (len(new_blocks) == state.count() and new_blocks[-1]["hash"] < state.top()["hash"])
        if not more_work:
            raise RpcError(BAD_ROUND, "the branch carries no more work than this node's chain")
        _adopt(state, _replay(state, new_blocks))
        return _tip(state)

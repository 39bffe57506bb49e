"""The running node of the `ridor` stand-in (see ridor_main.py): its chain, its RPC port and its stop.

Kept apart from ridor_main so that `ridor --version`, which the node host runs before every start, answers
without loading the chain and server code.
"""

import os
import signal
import sys
import threading
import time

from . import daemon, network as network_file, reqlog, rounds
from .daemon_main import make_handler
from .httpcommon import RpcError, Server

PROGRAM = "ridor"


class RidorService(daemon.DaemonService):
    """The plain daemon RPC plus the round methods, /stop_daemon and round-aware mining."""

    def __init__(self, chain_state, scenario, stop):
        super().__init__(chain_state, scenario, PROGRAM)
        self.stop = stop

    def json_rpc(self, method, params):
        result = self._json_rpc(method, params)
        bonus = self.scenario.section(PROGRAM).get("work_bonus")
        if isinstance(bonus, int) and not isinstance(bonus, bool) and bonus > 0 \
                and isinstance(result, dict) and isinstance(result.get("block_header"), dict):
            header = dict(result["block_header"])
            header["cumulative_difficulty"] += bonus
            header["wide_cumulative_difficulty"] = hex(header["cumulative_difficulty"])
            result = dict(result, block_header=header)
        return result

    def _json_rpc(self, method, params):
        if method == "get_zarn_round":
            return rounds.round_reply(self.chain, params.get("start_height"), params.get("previous_block"))
        if method == "import_zarn_round":
            return rounds.import_round(self.chain, params)
        if method == "adopt_zarn_branch":
            return rounds.adopt_branch(self.chain, params)
        return super().json_rpc(method, params)

    def path(self, path, params):
        if path == "stop_daemon":
            if not self.scenario.section(PROGRAM).get("ignore_stop"):
                # After the reply has left: the handler thread is still writing it.
                threading.Timer(0.1, self.stop.set).start()
            return {"status": "OK", "untrusted": False}
        return super().path(path, params)

    def control(self, path, params):
        if path == "localnet/mine" and "rounds" in params:
            wanted = params["rounds"]
            if not isinstance(wanted, int) or isinstance(wanted, bool) or not 0 <= wanted <= 10000:
                raise RpcError(-32602, "'rounds' must be 0 to 10000")
            c = self.chain
            with c.lock:
                closed = 0
                while closed < wanted or not rounds.boundary_at(c, c.count()):
                    c.mine(1, params.get("address") or None)
                    if rounds.boundary_at(c, c.count()):
                        closed += 1
                return {"status": "OK", "height": c.count(), "blocks": [c.top()["hash"]]}
        if path == "localnet/fork":
            keep, nonce = params.get("keep"), params.get("nonce", 1)
            c = self.chain
            with c.lock:
                if not isinstance(keep, int) or isinstance(keep, bool) or not 1 <= keep <= c.count() \
                        or not isinstance(nonce, int) or isinstance(nonce, bool) or not 1 <= nonce < 2 ** 32:
                    raise RpcError(-32602, "'keep' must be 1 to the block count and 'nonce' 1 to 2^32 - 1")
                rounds._adopt(c, rounds._replay(c, c.blocks[:keep]))
                c.mine(1, params.get("address") or None, nonce)
                return {"status": "OK", "height": c.count(), "blocks": [c.top()["hash"]]}
        result = super().control(path, params)
        if path == "localnet/status" and result is not None:
            with self.chain.lock:
                result["round_complete"] = rounds.boundary_at(self.chain, self.chain.count())
                result["round_starts"] = [[start, size] for start, size, _ in
                                          rounds._cached_starts(self.chain)["list"]]
        return result


def seed_chain(data_dir):
    """Copy a seed chain (ZARN_RIDOR_SEED: a chain.jsonl or a localnet state directory) into a fresh node.

    Tells whether it copied one; the caller then cuts it back to its last complete round.
    """
    seed = os.environ.get("ZARN_RIDOR_SEED", "")
    target = os.path.join(data_dir, "chain.jsonl")
    if not seed or os.path.exists(target):
        return False
    if os.path.isdir(seed):
        seed = os.path.join(seed, "chain.jsonl")
    try:
        with open(seed, "rb") as handle:
            data = handle.read()
    except OSError as error:
        print(f"ridor: seed chain {seed} not read: {error}", file=sys.stderr)
        return False
    with open(target, "wb") as handle:
        handle.write(data)
    return True


def whole_rounds(state):
    """Cut the chain back to the end of its last complete round: a node fed by its peers holds whole rounds only."""
    with state.lock:
        end = max(count for count in range(1, state.count() + 1) if rounds.boundary_at(state, count))
        if end < state.count():
            rounds._adopt(state, rounds._replay(state, state.blocks[:end]))


def run(launch, scenario):
    """Serves the node of an accepted launch line until it is stopped; the exit code."""
    switches = scenario.section(PROGRAM)
    data_dir = launch["data_dir"]
    try:
        net = network_file.load(None)
    except network_file.NetworkError as error:
        print(f"ridor: {error}", file=sys.stderr)
        return 1
    seeded = seed_chain(data_dir)
    state = daemon.Chain(net, data_dir)
    if seeded:
        whole_rounds(state)
    stop = threading.Event()
    server = None
    if not switches.get("silent"):
        server = Server(("127.0.0.1", launch["rpc"]), make_handler(RidorService(state, scenario, stop)))
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()

    def on_signal(signum, frame):
        if signum == signal.SIGTERM and scenario.section(PROGRAM).get("ignore_sigterm"):
            return
        stop.set()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    exit_after = switches.get("exit_after_ms")
    deadline = time.monotonic() + exit_after / 1000.0 if isinstance(exit_after, (int, float)) else None
    try:
        while not stop.wait(0.05):
            if deadline is not None and time.monotonic() >= deadline:
                print("ridor: exiting after the scenario's time", file=sys.stderr, flush=True)
                return int(switches.get("exit_code", 1))
    finally:
        if server is not None:
            server.server_close()
    reqlog.log(PROGRAM, event="stop")
    return 0

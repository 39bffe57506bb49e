"""The own node daemon stand-in `ridor`: the wallet's node host starts it offline on three loopback ports.

It accepts `--version` alone, or exactly the node host's 30 launch arguments in their order; anything else
ends it with exit code 2. A started node records its launch line in `<data-dir>/ridor-arguments.json` and its
process id in `<data-dir>/ridor.pid`, for the tests. It keeps its own chain in `<data-dir>/chain.jsonl` (the simulated chain of
chain.py, starting at the network's genesis), answers the daemon RPC of the plain daemon stand-in on the
RPC port, the HTP round methods of rounds.py, and `/stop_daemon`. The P2P and ZMQ ports are only checked,
never opened: the node is offline and gets its blocks from the wallet's peer component.

Forks for the synchronisation's hard cases are staged on the plain port and in the scenario file:

- `/localnet/mine` with `{"rounds": N}` mines until N more rounds are closed (0: only close the open one);
- `/localnet/fork` with `{"keep": K, "nonce": X}` cuts the chain back to K blocks and mines one block whose
  nonce X makes it differ from any other node's block at that height: a branch that leaves the common
  chain after K blocks, inside a round when K is not a round boundary. More `/localnet/mine` extends it;
- `/localnet/status` also tells `round_complete` and `round_starts` ([start, size] of every round);
- scenario `{"ridor": {"work_bonus": N}}`: every block header this node hands out claims N more
  cumulative difficulty than its chain carries (a peer that lies about its work). Its rounds stay honest.
"""

import json
import os
import signal
import sys
import threading
import time

from . import daemon, network as network_file, reqlog, rounds
from .daemon_main import make_handler
from .httpcommon import RpcError, Server
from .scenario import Scenario

PROGRAM = "ridor"
DEFAULT_VERSION = "1.0.0"
PORT_ARGUMENTS = ("--p2p-bind-port", "--rpc-bind-port", "--zmq-rpc-bind-port")

# The launch line with None where a value varies (checked by `check_arguments`).
LAUNCH = ("--offline", "--non-interactive", "--data-dir", None, "--p2p-bind-ip", "127.0.0.1", "--p2p-bind-port", None,
          "--rpc-bind-ip", "127.0.0.1", "--rpc-bind-port", None, "--rpc-ssl", "disabled", "--no-zmq",
          "--zmq-rpc-bind-ip", "127.0.0.1", "--zmq-rpc-bind-port", None, "--disable-dns-checkpoints",
          "--check-updates", "disabled", "--max-concurrency", "2", "--log-file", None, "--max-log-file-size",
          "5000000", "--max-log-files", "2")


def version():
    """The version this copy reports: baked in by a release archive, else $ZARN_RIDOR_VERSION, else 1.0.0."""
    return os.environ.get("ZARN_RIDOR_BAKED_VERSION") or os.environ.get("ZARN_RIDOR_VERSION") or DEFAULT_VERSION


def check_arguments(argv):
    """{"data_dir", "p2p", "rpc", "zmq", "log_file"} of a valid launch line, or an error text."""
    if len(argv) != len(LAUNCH):
        return None, f"expected the {len(LAUNCH)} launch arguments, got {len(argv)}"
    for index, (given, wanted) in enumerate(zip(argv, LAUNCH)):
        if wanted is not None and given != wanted:
            return None, f"argument {index + 1} must be {wanted!r}, not {given!r}"
    data_dir = argv[3]
    if not os.path.isabs(data_dir) or not os.path.isdir(data_dir):
        return None, f"--data-dir must be an existing absolute directory, not {data_dir!r}"
    ports = []
    for name in PORT_ARGUMENTS:
        text = argv[LAUNCH.index(name) + 1]
        if not text.isdigit() or text != str(int(text)) or not 1 <= int(text) <= 65535:
            return None, f"{name} must be a port number, not {text!r}"
        ports.append(int(text))
    if len(set(ports)) != 3:
        return None, "the P2P, RPC and ZMQ ports must differ"
    log_file = argv[LAUNCH.index("--log-file") + 1]
    if log_file != os.path.join(data_dir, "zarn.log"):
        return None, "--log-file must be zarn.log in the data directory"
    return {"data_dir": data_dir, "p2p": ports[0], "rpc": ports[1], "zmq": ports[2], "log_file": log_file}, ""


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


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    scenario = Scenario()
    switches = scenario.section(PROGRAM)
    if argv == ["--version"]:
        if isinstance(switches.get("version_stderr"), str):
            print(switches["version_stderr"], file=sys.stderr)
        banner = switches.get("version_banner")
        print(banner if isinstance(banner, str) else f"ZARN Native {version()} (mainnet)", flush=True)
        code = switches.get("version_exit")
        return code if isinstance(code, int) else 0
    launch, problem = check_arguments(argv)
    if launch is None:
        print(f"ridor: {problem}", file=sys.stderr)
        reqlog.log(PROGRAM, event="refused", argv=argv, reason=problem)
        return 2
    data_dir = launch["data_dir"]
    reqlog.log(PROGRAM, event="start", argv=argv)
    with open(os.path.join(data_dir, "ridor-arguments.json"), "w") as handle:
        json.dump(argv, handle)
    with open(os.path.join(data_dir, "ridor.pid"), "w") as handle:
        handle.write(f"{os.getpid()}\n")
    with open(launch["log_file"], "a") as log:
        log.write(f"{time.strftime('%Y-%m-%d %H:%M:%S')} ridor {version()} starting, RPC port {launch['rpc']}\n")
    print(f"ridor {version()}: data {data_dir}, RPC 127.0.0.1:{launch['rpc']}", flush=True)

    code = switches.get("exit_at_start")
    if isinstance(code, int):
        print("ridor: exiting at start (scenario)", file=sys.stderr, flush=True)
        return code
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

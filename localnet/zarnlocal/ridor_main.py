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
import sys
import time

# Only what `--version` and the launch line check need: the node host runs `ridor --version` before every
# start, so the chain and server code (ridor_node) loads only once a launch line was accepted.
from . import reqlog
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
    from . import ridor_node  # here, not above: --version needs none of it
    return ridor_node.run(launch, scenario)

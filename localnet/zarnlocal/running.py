"""Where a running local network can be reached: `running.json` in its state directory.

The daemon writes the same JSON line that it prints, plus its process id, once both ports listen, and removes
the file when it ends cleanly. Tools that act on the running network (`zarn-localnet fund`) read it; a file
whose process is gone (the daemon was killed) counts as no network.
"""

import json
import os

from . import storage

NAME = "running.json"


class NotRunning(Exception):
    pass


def state_dir(network, explicit=None):
    """The chain's directory: `explicit`, else `state/` beside the network file."""
    return explicit or os.path.join(os.path.dirname(network["path"]), "state")


def path(directory):
    return os.path.join(directory, NAME)


def write(directory, endpoints):
    data = dict(endpoints, pid=os.getpid())
    storage.atomic_write(path(directory), (json.dumps(data) + "\n").encode("utf-8"), mode=0o644)


def remove(directory):
    """Removes the file if it is still this process's (a later daemon on the same directory keeps its own)."""
    try:
        if read_file(directory).get("pid") == os.getpid():
            os.unlink(path(directory))
    except (OSError, ValueError):
        pass


def read_file(directory):
    data = storage.read_limited(path(directory), 64 << 10)
    endpoints = json.loads(data.decode("utf-8"))
    if not isinstance(endpoints, dict):
        raise ValueError("not a JSON object")
    return endpoints


def read(directory):
    """The endpoints of the network running on `directory`, or NotRunning saying why not."""
    try:
        endpoints = read_file(directory)
    except FileNotFoundError:
        raise NotRunning(f"no local network is running on {directory} (start localnet/zarn-localnet or "
                         f"scripts/run)") from None
    except (OSError, ValueError, UnicodeDecodeError) as error:
        raise NotRunning(f"cannot read {path(directory)}: {error}") from error
    pid, port = endpoints.get("pid"), endpoints.get("rpc_port")
    if not isinstance(pid, int) or not isinstance(port, int) or not 0 < port < 65536:
        raise NotRunning(f"{path(directory)} names no process and port")
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        raise NotRunning(f"the local network on {directory} has ended (process {pid} is gone)") from None
    except PermissionError:
        pass  # another user's process: it exists
    return endpoints

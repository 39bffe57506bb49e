"""The request log named by ZARN_LOCALNET_LOG: one JSON line per request, secrets replaced by "***"."""

import json
import os
import threading
import time

_LOCK = threading.Lock()
_SECRET_NAMES = ("password", "seed")


def redact(value, parent_key=None):
    if isinstance(value, dict):
        hidden = isinstance(value.get("key"), str) and "words" in value["key"]
        out = {}
        for key, item in value.items():
            lowered = str(key).lower()
            if any(name in lowered for name in _SECRET_NAMES) or (hidden and key == "value"):
                out[key] = "***"
            else:
                out[key] = redact(item, key)
        return out
    if isinstance(value, list):
        return [redact(item, parent_key) for item in value]
    return value


def log(program, **fields):
    path = os.environ.get("ZARN_LOCALNET_LOG")
    if not path:
        return
    entry = {"time": round(time.time(), 3), "program": program, "pid": os.getpid()}
    for key, value in fields.items():
        entry[key] = redact(value) if key == "params" else value
    line = (json.dumps(entry, sort_keys=True, separators=(",", ":")) + "\n").encode("utf-8")
    with _LOCK:
        fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o600)
        try:
            os.write(fd, line)
        finally:
            os.close(fd)

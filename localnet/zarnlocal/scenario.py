"""Test control: faults injected from a JSON file named by ZARN_LOCALNET_SCENARIO.

The file is read again whenever it changes, so a test can alter it while the programs run. Layout:

    {"wallet":  {"methods": {"transfer": RULE}, "too_large": {"amount": N, "recipients": N},
                 "split_parts": N, "ignore_sigterm": true, "accept_replayed_nonce": true,
                 "transport": {"after_body": RULE}, "offline_create_estimate": N, "list_unsent_relay": true},
     "daemon":  {"paths": {"get_transactions": RULE}, "methods": {"get_info": RULE}},
     "gateway": {"paths": {...}, "methods": {...}, "headers": {"X-ZARN-Genesis": "other" or null}}}

RULE members (all optional): "times" (apply to this many matching requests after the file was loaded, then
stop; default: every request), "delay_ms", "drop" (close the connection without a reply), "drop_first" (wallet
methods only: close the connection as soon as the request is read, then wait and do the real work unanswered),
"http_status"
(answer with that status), "reply" ("non_json", "result_not_object", "result_and_error", "empty", "cut_short"),
"error" ({"code", "message"}: a JSON-RPC error), "drip_bytes_per_second" (the reply's body leaves at that many
bytes a second: a service that trickles), "replace" (answer this object as the result, or as a path's
whole reply), "merge" (members merged into the real result or reply). Drop, status, reply, error and replace
answer without doing the real work unless "perform" is true (for example a relay that reached the node
although the caller sees an error).

The wallet's "accept_replayed_nonce" lets a request with an already used Digest nonce and count through, on
any connection (a program without replay protection); "transport" "after_body" closes the connection right
after a request's body was read, before the Digest check (only "times" of its rule counts). With the
wallet's "offline_create_estimate", create_wallet that cannot ask the daemon for the height starts the new
wallet's scan at that block, and no refresh or rescan looks below it. With the wallet's "list_unsent_relay",
relay_tx whose daemon never answered keeps the transaction listed as failed (a program that keeps what it
could not send).
"""

import json
import os
import sys
import threading


class Scenario:
    def __init__(self, path=None):
        self.path = path if path is not None else os.environ.get("ZARN_LOCALNET_SCENARIO", "")
        self.lock = threading.Lock()
        self.stamp = None
        self.data = {}
        self.used = {}

    def _reload(self):
        if not self.path:
            return
        try:
            st = os.stat(self.path)
            stamp = (st.st_mtime_ns, st.st_size, st.st_ino)
        except OSError:
            stamp = None
        if stamp == self.stamp:
            return
        self.stamp = stamp
        self.used = {}
        self.data = {}
        if stamp is None:
            return
        try:
            with open(self.path, "rb") as handle:
                data = json.loads(handle.read(1 << 20).decode("utf-8"))
            if isinstance(data, dict):
                self.data = data
        except (OSError, ValueError) as error:
            print(f"localnet: scenario {self.path} ignored: {error}", file=sys.stderr)

    def section(self, program):
        with self.lock:
            self._reload()
            value = self.data.get(program)
            return value if isinstance(value, dict) else {}

    def rule(self, program, kind, name):
        """The fault for one request (kind "methods" or "paths"), counting it against "times"."""
        with self.lock:
            self._reload()
            section = self.data.get(program)
            if not isinstance(section, dict) or not isinstance(section.get(kind), dict):
                return None
            rule = section[kind].get(name)
            if not isinstance(rule, dict):
                return None
            times = rule.get("times")
            if isinstance(times, int):
                key = (program, kind, name)
                if self.used.get(key, 0) >= times:
                    return None
                self.used[key] = self.used.get(key, 0) + 1
            return rule

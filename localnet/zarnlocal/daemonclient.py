"""The wallet stand-in's road to its daemon: HTTP/1.1 POSTs to --daemon-address on kept connections.

Only paths and JSON-RPC methods that the wallet's daemon facade lets through are used, so the facade can sit
between the wallet stand-in and the daemon stand-in.
"""

import http.client
import json
import threading

# Paths whose request is never sent twice: each goes on a connection of its own, closed after it.
ONCE = ("send_raw_transaction", "sendrawtransaction")


class DaemonError(Exception):
    pass


class DaemonClient:
    def __init__(self, host, port, timeout=30.0):
        self.host = host
        self.port = port
        self.timeout = timeout
        # Connections the daemon kept open after their last reply, as the wallet program of the protocol
        # family keeps them; any thread takes one, or opens a new one.
        self._idle = []
        self._lock = threading.Lock()

    def _connection(self):
        with self._lock:
            if self._idle:
                return self._idle.pop(), True
        return http.client.HTTPConnection(self.host, self.port, timeout=self.timeout), False

    def _keep(self, connection):
        with self._lock:
            self._idle.append(connection)

    def post(self, path, payload):
        body = json.dumps(payload, separators=(",", ":")).encode("utf-8")
        content_type = "application/octet-stream" if path.endswith(".bin") else "application/json"
        once = path in ONCE
        headers = {"Content-Type": content_type}
        if once:
            headers["Connection"] = "close"
        while True:
            if once:
                connection, reused = http.client.HTTPConnection(self.host, self.port, timeout=self.timeout), False
            else:
                connection, reused = self._connection()
            try:
                connection.request("POST", "/" + path, body, headers)
                response = connection.getresponse()
                data = response.read(64 << 20)
                status = response.status
            except (http.client.RemoteDisconnected, ConnectionResetError, BrokenPipeError) as error:
                # A kept connection the daemon closed meanwhile fails before any reply: once more, on a new
                # connection.
                connection.close()
                if reused:
                    continue
                raise DaemonError(f"daemon request {path} failed: {error}") from error
            except (OSError, http.client.HTTPException) as error:
                connection.close()
                raise DaemonError(f"daemon request {path} failed: {error}") from error
            break
        # Kept only when the reply was read to its end and the daemon keeps the connection.
        if once or response.will_close or not response.isclosed():
            connection.close()
        else:
            self._keep(connection)
        if status != 200:
            raise DaemonError(f"daemon request {path} answered HTTP {status}")
        try:
            reply = json.loads(data.decode("utf-8"))
        except (ValueError, UnicodeDecodeError) as error:
            raise DaemonError(f"daemon request {path} did not answer JSON") from error
        if not isinstance(reply, dict):
            raise DaemonError(f"daemon request {path} did not answer an object")
        return reply

    def path(self, path, payload):
        reply = self.post(path, payload)
        if reply.get("status") != "OK" and path not in ("send_raw_transaction", "sendrawtransaction"):
            raise DaemonError(f"daemon request {path} answered status {reply.get('status')!r}")
        return reply

    def rpc(self, method, params=None):
        reply = self.post("json_rpc", {"jsonrpc": "2.0", "id": "0", "method": method, "params": params or {}})
        if "error" in reply or not isinstance(reply.get("result"), dict):
            raise DaemonError(f"daemon method {method} failed: {reply.get('error')}")
        result = reply["result"]
        if result.get("status") != "OK":
            raise DaemonError(f"daemon method {method} answered status {result.get('status')!r}")
        return result

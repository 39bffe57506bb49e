"""The wallet stand-in's road to its daemon: one HTTP POST per connection to --daemon-address.

Only paths and JSON-RPC methods that the wallet's daemon facade lets through are used, so the facade can sit
between the wallet stand-in and the daemon stand-in.
"""

import http.client
import json


class DaemonError(Exception):
    pass


class DaemonClient:
    def __init__(self, host, port, timeout=30.0):
        self.host = host
        self.port = port
        self.timeout = timeout

    def post(self, path, payload):
        body = json.dumps(payload, separators=(",", ":")).encode("utf-8")
        content_type = "application/octet-stream" if path.endswith(".bin") else "application/json"
        connection = http.client.HTTPConnection(self.host, self.port, timeout=self.timeout)
        try:
            connection.request("POST", "/" + path, body, {"Content-Type": content_type, "Connection": "close"})
            response = connection.getresponse()
            data = response.read(64 << 20)
            status = response.status
        except (OSError, http.client.HTTPException) as error:
            raise DaemonError(f"daemon request {path} failed: {error}") from error
        finally:
            connection.close()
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

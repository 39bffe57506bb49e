"""HTTP plumbing shared by the stand-ins: a threaded server, body reading and injected faults."""

import json
import socket
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class RpcError(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code
        self.message = message


class Server(ThreadingHTTPServer):
    daemon_threads = True
    block_on_close = False
    allow_reuse_address = True
    request_queue_size = 64

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        if isinstance(error, (ConnectionError, TimeoutError, socket.timeout, OSError)):
            return
        super().handle_error(request, client_address)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 120
    body_limit = 64 << 20
    # Bytes a second at which the reply being sent leaves; 0: all at once.
    drip_rate = 0

    def setup(self):
        super().setup()
        # Headers and body leave in two writes; without this Nagle's algorithm holds the body back until the
        # client's delayed acknowledgement, about 40 ms per reply.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def log_message(self, *args):
        pass

    def read_body(self):
        """The request body, or None after an error reply has been sent."""
        if self.headers.get("Transfer-Encoding"):
            self.reply(400, b"", close=True)
            return None
        length = self.headers.get("Content-Length")
        if length is None:
            if self.command == "GET":
                return b""
            self.reply(411, b"", close=True)
            return None
        try:
            size = int(length)
        except ValueError:
            size = -1
        if size < 0 or size > self.body_limit:
            self.reply(413, b"", close=True)
            return None
        return self.rfile.read(size)

    def reply(self, status, body, content_type="application/json", headers=(), close=False):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.write_body(body)

    def write_body(self, body):
        rate = self.drip_rate
        if not rate:
            self.wfile.write(body)
            self.wfile.flush()
            return
        # A service that trickles: every byte keeps a client's inactivity time-out from firing. A client that
        # gives up closes the connection, and the write fails into the server's error handler.
        step = max(1, rate // 10)
        for at in range(0, len(body), step):
            self.wfile.write(body[at:at + step])
            self.wfile.flush()
            time.sleep(step / rate)

    def send_outcome(self, result, content_type="application/json"):
        """Answer what `outcome` decided: a reply, a dropped connection or a reply cut short."""
        if result is None:
            self.drop()
        elif isinstance(result, Drip):
            self.drip_rate = result.rate
            try:
                self.reply(result.status, result.body, content_type)
            finally:
                self.drip_rate = 0
        elif result is CUT_SHORT:
            # The status line and headers promise more body than arrives before the connection closes: a
            # transport failure that a client cannot take for a lost request and send again.
            self.send_response(200)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", "64")
            self.end_headers()
            self.wfile.write(b'{"id":')
            self.wfile.flush()
            self.drop()
        else:
            self.reply(result[0], result[1], content_type)

    def drop(self):
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


# What `outcome` returns for the reply shape "cut_short".
CUT_SHORT = ("cut_short",)


class Drip:
    """A reply whose body leaves at `rate` bytes a second."""

    def __init__(self, status, body, rate):
        self.status, self.body, self.rate = status, body, rate


def dripped(rule, result):
    """`result` (status, body) sent at the rule's "drip_bytes_per_second", when it names a rate."""
    rate = (rule or {}).get("drip_bytes_per_second")
    if isinstance(rate, int) and not isinstance(rate, bool) and rate > 0 \
            and isinstance(result, tuple) and len(result) == 2 and isinstance(result[1], bytes):
        return Drip(result[0], result[1], rate)
    return result


def dumps(value):
    return json.dumps(value, separators=(",", ":")).encode("utf-8")


def outcome(rule, compute, jsonrpc, request_id=None):
    """Run `compute` under an injected fault.

    Returns None when the connection must be dropped, CUT_SHORT for a reply that ends early, else (HTTP status,
    body bytes). For JSON-RPC the body is
    the envelope with "result" or "error"; for a plain daemon path it is the reply object itself.
    """
    rule = rule or {}
    delay = rule.get("delay_ms")
    if isinstance(delay, (int, float)) and delay > 0:
        time.sleep(delay / 1000.0)
    short_circuit = not rule.get("perform") and any(k in rule for k in ("drop", "http_status", "reply", "error", "replace"))
    result, error = None, None
    if not short_circuit:
        try:
            result = compute()
        except RpcError as failure:
            error = {"code": failure.code, "message": failure.message}
    if rule.get("drop"):
        return None
    if isinstance(rule.get("http_status"), int):
        return rule["http_status"], dumps({"error": "injected HTTP status"})
    injected = rule.get("error")
    if isinstance(injected, dict):
        error = {"code": injected.get("code", -1), "message": injected.get("message", "injected error")}
        result = None
    if isinstance(rule.get("replace"), dict) and error is None:
        result = dict(rule["replace"])
    if result is not None:
        if isinstance(rule.get("merge"), dict):
            result = dict(result)
            result.update(rule["merge"])
    shape = rule.get("reply")
    if shape == "cut_short":
        return CUT_SHORT
    if shape == "non_json":
        return 200, b"<html>this is not JSON</html>"
    if shape == "empty":
        return 200, b""
    if not jsonrpc:
        if error is not None:
            return 200, dumps({"status": "Failed", "reason": error["message"], "untrusted": False})
        if shape == "result_not_object":
            return 200, dumps("not an object")
        return 200, dumps(result)
    envelope = {"id": request_id, "jsonrpc": "2.0"}
    if shape == "result_not_object":
        envelope["result"] = "not an object"
    elif shape == "result_and_error":
        envelope["result"] = result if result is not None else {}
        envelope["error"] = error or {"code": -1, "message": "injected error beside a result"}
    elif error is not None:
        envelope["error"] = error
    else:
        envelope["result"] = result
    return 200, dumps(envelope)

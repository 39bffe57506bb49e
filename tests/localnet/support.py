"""Fixtures of the localnet tests: network file, processes on free ports and a Digest client."""

import hashlib
import http.client
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LOCALNET = os.path.join(ROOT, "localnet")
sys.path.insert(0, LOCALNET)

from zarnlocal import digest  # noqa: E402

_GENERATED = None
_SHARED = tempfile.TemporaryDirectory(prefix="zarn-localnet-shared-")


def network_path():
    """The build's network file; without a build, one generated from the same CMake sources."""
    global _GENERATED
    configured = os.environ.get("ZARN_LOCALNET_NETWORK")
    if configured:
        return configured
    built = os.path.join(ROOT, "build", "localnet", "network.json")
    if os.path.exists(built):
        return built
    if _GENERATED is None:
        with open(os.path.join(ROOT, "cmake", "ZarnNetwork.cmake")) as handle:
            values = dict(re.findall(r'^set\((ZARN_\w+) "?([^")]*)"?\)', handle.read(), re.M))
        folder = tempfile.mkdtemp(prefix="zarn-network-")
        values.update(ZARN_GATEWAY_URL="https://127.0.0.1:39443/zarn/mainnet/wallet-node.php",
                      ZARN_PEERS_URL="https://127.0.0.1:39443/zarn/mainnet/native-peer.php",
                      ZARN_RELEASE_URL="https://127.0.0.1:39443/zarn/mainnet/",
                      ZARN_ADS_URL="https://127.0.0.1:39443/zarn/mainnet/ads-campaigns.json",
                      ZARN_CHAT_URL="https://127.0.0.1:39443/zarn/mainnet/vozerarudo.php",
                      ZARN_INBOX_URL="https://127.0.0.1:39443/zarn/mainnet/payment-voice.php",
                      ZARN_POOL_HOST="127.0.0.1",
                      ZARN_EXTRA_CA_FILE=os.path.join(folder, "tls.pem"),
                      ZARN_NODE_MANIFEST_URL="https://127.0.0.1:39443/zarn/node/raw/main/node-updates/"
                                             "zarn-node-updates-v1.json",
                      ZARN_NODE_RELEASE_BASE="https://127.0.0.1:39443/zarn/node/releases/download/zarn-node-v%1/")
        with open(os.path.join(ROOT, "cmake", "network.json.in")) as handle:
            text = re.sub(r"@(\w+)@", lambda m: str(values[m.group(1)]), handle.read())
        _GENERATED = os.path.join(folder, "network.json")
        with open(_GENERATED, "w") as handle:
            handle.write(text)
    return _GENERATED


def load_network():
    with open(network_path()) as handle:
        return json.load(handle)


def wallet_program():
    return os.environ.get("ZARN_LOCALNET_WALLET_RPC") or os.path.join(LOCALNET, "zarn-wallet-rpc")


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def wait_for(predicate, timeout=10.0, interval=0.02):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError("timed out waiting")


class Process:
    def __init__(self, popen):
        self.popen = popen

    def stop(self):
        if self.popen.poll() is None:
            self.popen.kill()
        self.popen.wait(timeout=10)
        for stream in (self.popen.stdout, self.popen.stderr):
            if stream:
                stream.close()


class LocalnetCase(unittest.TestCase):
    """Starts processes that are killed at the end of each test, whatever happens."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="zarn-localnet-test-")
        self.addCleanup(self.tmp.cleanup)
        self.env = dict(os.environ, ZARN_LOCALNET_NETWORK=network_path(),
                        ZARN_LOCALNET_SCENARIO=os.path.join(self.tmp.name, "scenario.json"),
                        ZARN_LOCALNET_LOG=os.path.join(self.tmp.name, "requests.log"))
        self.network = load_network()

    def spawn(self, argv, **kwargs):
        popen = subprocess.Popen(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
        process = Process(popen)
        self.addCleanup(process.stop)
        return process

    def scenario(self, data):
        path = self.env["ZARN_LOCALNET_SCENARIO"]
        with open(path + ".tmp", "w") as handle:
            json.dump(data, handle)
        os.replace(path + ".tmp", path)

    def start_daemon(self, *extra):
        state = os.path.join(self.tmp.name, "daemon")
        process = self.spawn([sys.executable, os.path.join(LOCALNET, "zarn-localnet"), "--rpc-port", "0",
                              "--gateway-port", "0", "--block-interval", "0", "--state-dir", state,
                              "--tls-file", os.path.join(_SHARED.name, "tls.pem"), *extra])
        line = process.popen.stdout.readline()
        if not line:
            self.fail("the daemon did not start: " + process.popen.stderr.read().decode(errors="replace"))
        endpoints = json.loads(line)
        endpoints["process"] = process
        return endpoints

    def start_wallet(self, daemon_port, name="wallet"):
        session = os.path.join(self.tmp.name, name + "-session")
        book = os.path.join(self.tmp.name, name)
        os.makedirs(session, exist_ok=True)
        os.makedirs(book, exist_ok=True)
        # The port is free when chosen, but another program may take it
        # before the stand-in binds it: such a start is tried again.
        ended = object()
        for attempt in range(5):
            port = free_port()
            argv = [wallet_program(), "--wallet-dir", book, "--rpc-bind-ip", "127.0.0.1", "--rpc-bind-port",
                    str(port), "--daemon-address", f"127.0.0.1:{daemon_port}", "--rpc-ssl", "disabled",
                    "--daemon-ssl", "disabled", "--allow-mismatched-daemon-version", "--log-file", os.devnull,
                    "--log-level", "0"]
            process = self.spawn(argv, cwd=session)
            login_path = os.path.join(session, f"monero-wallet-rpc.{port}.login")

            def login():
                if process.popen.poll() is not None:
                    return ended
                try:
                    with open(login_path) as handle:
                        return handle.read()
                except FileNotFoundError:
                    return None

            text = wait_for(login, timeout=120)
            if text is not ended:
                break
            error = process.popen.stderr.read().decode(errors="replace")
            if "Address already in use" not in error or attempt == 4:
                self.fail("the wallet stand-in ended: " + error)
        user, password = text.strip().split(":")
        client = WalletClient(port, user, password)
        self.addCleanup(client.close)
        return {"process": process, "port": port, "client": client, "login": login_path, "dir": book,
                "session": session, "login_text": text}

    def mine(self, daemon, blocks, address=None):
        return post_json(daemon["rpc_port"], "/localnet/mine", {"blocks": blocks, "address": address})


def post_json(port, path, payload):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        connection.request("POST", path, json.dumps(payload), {"Content-Type": "application/json"})
        response = connection.getresponse()
        body = response.read()
        return json.loads(body) if response.status == 200 else {"http_status": response.status}
    finally:
        connection.close()


class RpcFailure(Exception):
    def __init__(self, code, message):
        super().__init__(f"{code}: {message}")
        self.code = code


class WalletClient:
    """JSON-RPC over one kept-alive connection with Digest authentication (qop=auth)."""

    def __init__(self, port, user, password, algorithm="MD5"):
        self.port, self.user, self.password, self.algorithm = port, user, password, algorithm
        self.connection = None
        self.challenge = None
        self.count = 0

    def close(self):
        if self.connection:
            self.connection.close()
            self.connection = None

    def raw(self, body, authorize=True, path="/json_rpc"):
        """(status, headers, body) of one POST on the kept-alive connection."""
        if self.connection is None:
            self.connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
            self.challenge = None
        headers = {"Content-Type": "application/json"}
        if authorize and self.challenge:
            self.count += 1
            headers["Authorization"] = digest.client_header(self.challenge, "POST", path, self.user, self.password,
                                                            self.count, self.algorithm)
        try:
            self.connection.request("POST", path, body, headers)
            response = self.connection.getresponse()
            data = response.read()
        except (OSError, http.client.HTTPException):
            self.close()
            raise
        if response.status == 401:
            offered = response.msg.get_all("WWW-Authenticate")
            wanted = "MD5-sess" if self.algorithm == "MD5-sess" else "MD5,"
            self.challenge = next(c for c in offered if f"algorithm={wanted}" in c.replace('"', ""))
            self.count = 0
        return response.status, response.msg, data

    def call_raw(self, method, params=None):
        body = json.dumps({"jsonrpc": "2.0", "id": "book", "method": method, "params": params or {}})
        for _ in range(2):
            status, headers, data = self.raw(body)
            if status != 401:
                return status, data
        return status, data

    def call(self, method, params=None):
        status, data = self.call_raw(method, params)
        if status != 200:
            raise RpcFailure(0, f"HTTP {status}")
        reply = json.loads(data)
        if "error" in reply:
            raise RpcFailure(reply["error"]["code"], reply["error"].get("message", ""))
        return reply["result"]


def terminate(process, timeout=5.0):
    process.popen.send_signal(signal.SIGTERM)
    start = time.monotonic()
    process.popen.wait(timeout=timeout)
    return time.monotonic() - start


def spend_coinbase(output_index, salt=""):
    """The hex of a transaction that spends the coinbase output with this global index (10 coins, unlocked 60
    blocks after its block) to a made-up key. The stand-ins do not check spend authority, so this is all a
    test needs to put a transaction into a pool; another salt gives another transaction of the same output."""
    from zarnlocal import chain
    fee = chain.FEE_PER_WEIGHT * 3
    image = hashlib.sha256(f"image {output_index} {salt}".encode()).hexdigest()
    key = hashlib.sha256(f"key {output_index} {salt}".encode()).hexdigest()
    tx = {"version": 2, "unlock_time": 0,
          "vin": [{"key": {"amount": chain.BLOCK_REWARD, "key_offsets": [output_index], "k_image": image}}],
          "vout": [{"amount": chain.BLOCK_REWARD - fee, "target": {"key": key}}],
          "extra": chain.make_extra(hashlib.sha256(image.encode()).digest()),
          "rct_signatures": {"type": 6, "txnFee": fee}}
    return chain.tx_blob(tx)

"""The daemon stand-in: its plain port, the HTTPS gateway route, its TLS file, its state and its log."""

import hashlib
import http.client
import json
import os
import re
import ssl
import stat
import subprocess
import sys
import urllib.parse

import support

GATEWAY_PATH = "/zarn/mainnet/wallet-node.php"


class TestDaemon(support.LocalnetCase):
    def setUp(self):
        super().setUp()
        self.daemon = self.start_daemon()

    def gateway(self, route, payload, raw=None):
        context = ssl.create_default_context(cafile=self.daemon["tls_file"])
        connection = http.client.HTTPSConnection("127.0.0.1", self.daemon["gateway_port"], timeout=20, context=context)
        try:
            body = raw if raw is not None else json.dumps(payload).encode()
            connection.request("POST", f"{GATEWAY_PATH}?route={route}", body, {"Content-Type": "application/json"})
            response = connection.getresponse()
            return response.status, response.msg, response.read()
        finally:
            connection.close()

    def identity(self):
        return {"X-ZARN-Genesis": self.network["genesis"], "X-ZARN-Rules": str(self.network["rules_version"]),
                "X-ZARN-Staking-Height": str(self.network["staking_height"])}

    def test_identity_reads_on_both_routes(self):
        request = {"jsonrpc": "2.0", "id": "zarn-node-identity", "method": "get_info", "params": {}}
        status, headers, body = self.gateway("json_rpc", request)
        self.assertEqual(status, 200)
        for name, value in self.identity().items():
            self.assertEqual(headers.get(name), value)
        for info in (json.loads(body)["result"], support.post_json(self.daemon["rpc_port"], "/json_rpc", request)["result"]):
            self.assertEqual((info["status"], info["nettype"], info["zarn_rules_version"],
                              info["zarn_staking_activation_height"], info["height"], info["untrusted"]),
                             ("OK", self.network["nettype"], self.network["rules_version"],
                              self.network["staking_height"], 1, False))
        header = support.post_json(self.daemon["rpc_port"], "/json_rpc", {
            "jsonrpc": "2.0", "id": 1, "method": "get_block_header_by_height", "params": {"height": 0}})["result"]
        self.assertEqual((header["status"], header["block_header"]["height"], header["block_header"]["hash"],
                          header["block_header"]["orphan_status"]), ("OK", 0, self.network["genesis"], False))
        genesis = support.post_json(self.daemon["rpc_port"], "/get_transactions", {
            "txs_hashes": [self.network["genesis_transaction"]], "decode_as_json": False})
        self.assertEqual((genesis["txs"][0]["block_height"], genesis["txs"][0]["in_pool"]), (0, False))
        self.assertEqual(support.post_json(self.daemon["rpc_port"], "/get_height", {})["height"], 1)

    def test_gateway_admits_only_the_facade_routes(self):
        refused = [
            ("get_transactions as a method", "json_rpc", {"jsonrpc": "2.0", "id": 1, "method": "get_transactions"}),
            ("unlisted method", "json_rpc", {"jsonrpc": "2.0", "id": 1, "method": "stop_daemon"}),
            ("unlisted path", "stop_daemon", {}),
            ("test control", "localnet/mine", {"blocks": 5}),
            ("path with a query", "get_info?x=1", {}),
        ]
        for name, route, payload in refused:
            with self.subTest(name):
                status, headers, _ = self.gateway(route, payload)
                self.assertEqual(status, 404)
                self.assertEqual(headers.get("X-ZARN-Genesis"), self.network["genesis"])
        self.assertEqual(support.post_json(self.daemon["rpc_port"], "/localnet/status", {})["height"], 1)
        status, _, body = self.gateway("get_height", {})
        self.assertEqual((status, json.loads(body)["height"]), (200, 1))

    def test_gateway_faults_from_the_scenario(self):
        self.scenario({"gateway": {"headers": {"X-ZARN-Genesis": "0" * 64, "X-ZARN-Rules": None},
                                   "paths": {"get_height": {"merge": {"height": 7}}},
                                   "methods": {"get_info": {"http_status": 503}}}})
        status, headers, body = self.gateway("get_height", {})
        self.assertEqual((status, headers.get("X-ZARN-Genesis"), headers.get("X-ZARN-Rules")), (200, "0" * 64, None))
        self.assertEqual(json.loads(body)["height"], 7)
        self.assertEqual(self.gateway("json_rpc", {"jsonrpc": "2.0", "id": 1, "method": "get_info"})[0], 503)
        self.assertEqual(support.post_json(self.daemon["rpc_port"], "/get_height", {})["height"], 1)

    def test_gateway_relays_raw_transactions(self):
        support.post_json(self.daemon["rpc_port"], "/localnet/mine", {"blocks": 62})
        blob = support.spend_coinbase(1)
        status, headers, body = self.gateway("send_raw_transaction", {"tx_as_hex": blob, "do_not_relay": False})
        self.assertEqual((status, json.loads(body)["status"]), (200, "OK"))
        self.assertEqual(headers.get("X-ZARN-Genesis"), self.network["genesis"])
        pooled = support.post_json(self.daemon["rpc_port"], "/localnet/status", {})["pool"]
        self.assertEqual(pooled, [hashlib.sha256(bytes.fromhex(blob)).hexdigest()])
        for rule, flag in [({"merge": {"double_spend": True}}, "double_spend"),
                           ({"replace": {"status": "Failed", "too_big": True}}, "too_big")]:
            with self.subTest(flag):
                self.scenario({"gateway": {"paths": {"send_raw_transaction": rule}}})
                status, _, body = self.gateway("send_raw_transaction",
                                               {"tx_as_hex": support.spend_coinbase(2), "do_not_relay": False})
                self.assertEqual((status, json.loads(body)[flag]), (200, True))
        self.scenario({"gateway": {"paths": {"send_raw_transaction": {"http_status": 502}}}})
        self.assertEqual(self.gateway("send_raw_transaction", {"tx_as_hex": blob})[0], 502)

    def release_request(self, daemon, method="GET", path=None):
        context = ssl.create_default_context(cafile=daemon["tls_file"])
        connection = http.client.HTTPSConnection("127.0.0.1", daemon["gateway_port"], timeout=20, context=context)
        try:
            connection.request(method, path or urllib.parse.urlsplit(daemon["releases"]).path,
                               headers={"Accept": "text/html"})
            response = connection.getresponse()
            return response.status, response.msg, response.read()
        finally:
            connection.close()

    def test_release_page(self):
        self.assertEqual(urllib.parse.urlsplit(self.daemon["releases"]).path,
                         urllib.parse.urlsplit(self.network["releases"]).path)
        status, headers, body = self.release_request(self.daemon)
        self.assertEqual((status, headers.get("Content-Type")), (200, "text/html; charset=utf-8"))
        links = re.findall(r'href="(/zarn/downloads/[^"]+)"', body.decode("utf-8"))
        self.assertEqual(links, ["/zarn/downloads/ZARN-Wallet-Android-arm64-1.0.24.apk",
                                 "/zarn/downloads/ZARN-Wallet-1.0.24-Windows-x64.zip",
                                 "/zarn/downloads/ZARN-Wallet-1.0.24-Linux-x86_64.AppImage",
                                 "/zarn/downloads/ZARN-Wallet-1.0.24-Ubuntu22.04-amd64.deb",
                                 "/zarn/downloads/ZARN-Wallet-1.0.24-Debian13-amd64.deb",
                                 "/zarn/downloads/ZARN-Wallet-1.0.24-Linux-Legacy-Debian11-x86_64.tar.gz"])
        self.assertEqual(self.release_request(self.daemon, "POST")[0], 404)
        self.assertEqual(self.release_request(self.daemon, path=links[2])[0], 404)

        other = self.start_daemon("--release-version", "2.10.0", "--state-dir", os.path.join(self.tmp.name, "other"))
        self.assertIn(b"/zarn/downloads/ZARN-Wallet-2.10.0-Linux-x86_64.AppImage", self.release_request(other)[2])
        refused = self.spawn([sys.executable, os.path.join(support.LOCALNET, "zarn-localnet"),
                              "--release-version", "1.00"])
        self.assertEqual(refused.popen.wait(timeout=30), 2)

    def test_chain_survives_a_restart_and_the_log_records_requests(self):
        mined = self.mine(self.daemon, 5)
        top = support.post_json(self.daemon["rpc_port"], "/get_height", {})["hash"]
        self.daemon["process"].stop()
        with open(os.path.join(self.tmp.name, "daemon", "chain.jsonl"), "ab") as handle:
            handle.write(b'{"height": 6, "trunc')
        again = self.start_daemon()
        self.assertEqual(again["height"], mined["height"])
        self.assertEqual(support.post_json(again["rpc_port"], "/get_height", {})["hash"], top)
        self.assertEqual(self.mine(again, 1)["height"], 7)

        with open(self.env["ZARN_LOCALNET_LOG"]) as handle:
            entries = [json.loads(line) for line in handle]
        self.assertTrue(any(e["program"] == "daemon" and e.get("path") == "get_height" for e in entries))
        self.assertTrue(all({"time", "program"} <= set(e) for e in entries))

    def test_blocks_come_on_the_timer(self):
        timed = self.start_daemon("--block-interval", "0.1", "--state-dir", os.path.join(self.tmp.name, "timed"))
        support.wait_for(lambda: support.post_json(timed["rpc_port"], "/get_height", {})["height"] >= 3)


class TestTlsFile(support.LocalnetCase):
    def test_concurrent_starts_share_one_complete_file(self):
        path = os.path.join(self.tmp.name, "tls", "tls.pem")
        script = ("import sys; sys.path.insert(0, sys.argv[1]); from zarnlocal.daemon_main import ensure_tls_file; "
                  "ensure_tls_file(sys.argv[2])")
        runs = [subprocess.Popen([sys.executable, "-c", script, support.LOCALNET, path]) for _ in range(4)]
        self.assertEqual([run.wait(timeout=60) for run in runs], [0] * 4)
        with open(path) as handle:
            text = handle.read()
        self.assertEqual(text.count("BEGIN CERTIFICATE"), 1)
        self.assertEqual(text.count("PRIVATE KEY-----") // 2, 1)
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        self.assertEqual([n for n in os.listdir(os.path.dirname(path)) if n != "tls.pem"], [])
        ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER).load_cert_chain(path)
        ssl.create_default_context(cafile=path)

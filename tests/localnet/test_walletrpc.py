"""The wallet RPC stand-in as the wallet core meets it: arguments, login file, Digest, session, signals."""

import http.client
import json
import os
import signal
import socket
import stat
import subprocess
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import support
from support import RpcFailure
from zarnlocal.daemonclient import DaemonClient, DaemonError

PASSWORD = "correct horse 1"


class TestArgumentsAndLogin(support.LocalnetCase):
    def test_only_the_wallet_cores_arguments_are_accepted(self):
        base = ["--wallet-dir", self.tmp.name, "--rpc-bind-ip", "127.0.0.1", "--rpc-bind-port", "1",
                "--daemon-address", "127.0.0.1:2", "--rpc-ssl", "disabled", "--daemon-ssl", "disabled",
                "--allow-mismatched-daemon-version", "--log-file", os.devnull, "--log-level", "0"]
        cases = {
            "extra option": base + ["--rpc-login", "a:b"],
            "missing option": base[2:],
            "help": ["--help"],
            "other bind address": [("0.0.0.0" if a == "127.0.0.1" else a) for a in base],
            "daemon elsewhere": [("10.0.0.1:2" if a == "127.0.0.1:2" else a) for a in base],
            "ssl enabled": [("enabled" if a == "disabled" else a) for a in base],
            "abbreviated option": [("--wallet" if a == "--wallet-dir" else a) for a in base],
        }
        for name, argv in cases.items():
            with self.subTest(name):
                done = subprocess.run([support.wallet_program()] + argv, env=self.env, capture_output=True, timeout=30)
                self.assertEqual(done.returncode, 2, done.stderr)

    def test_login_file_and_digest_authentication(self):
        daemon = self.start_daemon()
        wallet = self.start_wallet(daemon["rpc_port"])
        text = wallet["login_text"]
        self.assertEqual(text.count("\n"), 0)
        user, password = text.split(":")
        self.assertTrue(user)
        self.assertGreaterEqual(len(password.encode()), 12)
        self.assertEqual(stat.S_IMODE(os.stat(wallet["login"]).st_mode), 0o600)

        client = wallet["client"]
        status, headers, _ = client.raw(b'{"jsonrpc":"2.0","id":1,"method":"get_version"}', authorize=False)
        self.assertEqual(status, 401)
        offered = headers.get_all("WWW-Authenticate")
        self.assertEqual(len(offered), 2)
        self.assertTrue(all('qop="auth"' in c for c in offered))
        self.assertIn("algorithm=MD5,", offered[0])
        self.assertIn("algorithm=MD5-sess,", offered[1])

        # One challenge serves several calls on the kept-alive connection.
        for _ in range(4):
            self.assertIn("version", client.call("get_version"))
        first_connection = client.connection

        # The same nonce on a new connection is refused.
        stolen = support.digest.client_header(client.challenge, "POST", "/json_rpc", user, password, 99)
        other = http.client.HTTPConnection("127.0.0.1", wallet["port"], timeout=10)
        other.request("POST", "/json_rpc", b'{"jsonrpc":"2.0","id":1,"method":"get_version"}',
                      {"Authorization": stolen, "Content-Type": "application/json"})
        self.assertEqual(other.getresponse().status, 401)
        other.close()

        # A replayed nonce count and a wrong password are refused too.
        replay = support.digest.client_header(client.challenge, "POST", "/json_rpc", user, password, client.count)
        first_connection.request("POST", "/json_rpc", b"{}", {"Authorization": replay})
        response = first_connection.getresponse()
        response.read()
        self.assertEqual(response.status, 401)
        intruder = support.WalletClient(wallet["port"], user, password + "x")
        self.addCleanup(intruder.close)
        self.assertEqual(intruder.call_raw("get_version")[0], 401)

        sess = support.WalletClient(wallet["port"], user, password, algorithm="MD5-sess")
        self.addCleanup(sess.close)
        self.assertIn("version", sess.call("get_version"))

        status, data = client.call_raw("no_such_method")
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(data)["error"]["code"], -32601)

    def test_sigterm_ends_at_once_unless_the_scenario_ignores_it(self):
        daemon = self.start_daemon()
        wallet = self.start_wallet(daemon["rpc_port"])
        self.assertLess(support.terminate(wallet["process"]), 1.0)
        self.assertFalse(os.path.exists(wallet["login"]))

        self.scenario({"wallet": {"ignore_sigterm": True}})
        stubborn = self.start_wallet(daemon["rpc_port"], "stubborn")
        stubborn["client"].call("get_version")
        stubborn["process"].popen.send_signal(signal.SIGTERM)
        with self.assertRaises(subprocess.TimeoutExpired):
            stubborn["process"].popen.wait(timeout=0.5)
        stubborn["process"].popen.kill()
        self.assertEqual(stubborn["process"].popen.wait(timeout=5), -signal.SIGKILL)


class CountingDaemon(ThreadingHTTPServer):
    """An HTTP/1.1 daemon that counts connections and requests, and drops connections when told to."""

    daemon_threads = True

    def __init__(self):
        self.connections = 0
        self.requests = []
        self.drop_after_reply = False  # close each connection after its reply, without saying so
        self.drop_unanswered = set()  # paths whose connection is dropped before any reply
        self.guard = threading.Lock()
        server = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def setup(self):
                super().setup()
                with server.guard:
                    server.connections += 1

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                path = self.path.lstrip("/")
                with server.guard:
                    server.requests.append((path, self.headers.get("Connection"), body))
                if path in server.drop_unanswered:
                    self.connection.shutdown(socket.SHUT_RDWR)
                    self.close_connection = True
                    return
                reply = b'{"status":"OK","height":7}'
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)
                self.wfile.flush()
                if server.drop_after_reply:
                    self.connection.shutdown(socket.SHUT_RDWR)
                    self.close_connection = True

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()


class TestDaemonConnections(support.LocalnetCase):
    """The wallet stand-in keeps its connections to the daemon, as the program of the protocol family does."""

    def setUp(self):
        super().setUp()
        self.daemon = CountingDaemon()
        self.addCleanup(self.daemon.server_close)
        self.addCleanup(self.daemon.shutdown)
        self.client = DaemonClient("127.0.0.1", self.daemon.server_address[1], timeout=30)

    def test_requests_share_a_kept_connection(self):
        for _ in range(3):
            self.assertEqual(self.client.path("get_height", {})["height"], 7)
        self.assertEqual(self.daemon.connections, 1)
        self.assertEqual([r[1] for r in self.daemon.requests], [None] * 3)

    def test_a_connection_closed_unseen_is_replaced_once(self):
        self.daemon.drop_after_reply = True
        for _ in range(3):
            self.assertEqual(self.client.path("get_height", {})["height"], 7)
        # Each request reached the daemon once; each new one found its kept connection gone.
        self.assertEqual([r[0] for r in self.daemon.requests], ["get_height"] * 3)
        self.assertEqual(self.daemon.connections, 3)

    def test_a_raw_transaction_goes_once_on_a_connection_of_its_own(self):
        self.client.path("get_height", {})
        self.daemon.drop_unanswered.add("send_raw_transaction")
        with self.assertRaises(DaemonError):
            self.client.post("send_raw_transaction", {"tx_as_hex": "00"})
        raw = [r for r in self.daemon.requests if r[0] == "send_raw_transaction"]
        self.assertEqual(len(raw), 1)
        self.assertEqual(raw[0][1], "close")
        self.assertEqual(self.daemon.connections, 2)
        # The kept connection still serves the reads.
        self.assertEqual(self.client.path("get_height", {})["height"], 7)
        self.assertEqual(self.daemon.connections, 2)


class TestSession(support.LocalnetCase):
    def setUp(self):
        super().setUp()
        self.daemon = self.start_daemon()

    def test_create_open_restore_close(self):
        wallet = self.start_wallet(self.daemon["rpc_port"])
        client = wallet["client"]
        with self.assertRaises(RpcFailure) as caught:
            client.call("get_address", {"account_index": 0})
        self.assertEqual(caught.exception.code, -13)

        client.call("create_wallet", {"filename": "zarn", "password": PASSWORD, "language": "English"})
        address = client.call("get_address", {"account_index": 0})["address"]
        self.assertEqual(len(address), 95)
        self.assertEqual(address[0], self.network["address_prefix"])
        words = client.call("query_key", {"key_type": "mnemonic"})["key"]
        self.assertEqual(len(words.split()), 25)
        view_key = client.call("query_key", {"key_type": "view_key"})["key"]
        self.assertRegex(view_key, r"\A[0-9a-f]{64}\Z")

        for name in ("zarn", "zarn.keys"):
            path = os.path.join(wallet["dir"], name)
            self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
            with open(path, "rb") as handle:
                content = handle.read()
            self.assertNotIn(PASSWORD.encode(), content)
            self.assertNotIn(words.split()[0].encode() + b" " + words.split()[1].encode(), content)

        with self.assertRaises(RpcFailure) as caught:
            client.call("create_wallet", {"filename": "zarn", "password": PASSWORD, "language": "English"})
        self.assertEqual(caught.exception.code, -21)

        client.call("close_wallet")
        with self.assertRaises(RpcFailure) as caught:
            client.call("get_address", {"account_index": 0})
        self.assertEqual(caught.exception.code, -13)
        with self.assertRaises(RpcFailure) as caught:
            client.call("open_wallet", {"filename": "zarn", "password": PASSWORD + "!"})
        self.assertEqual(caught.exception.code, -22)
        client.call("open_wallet", {"filename": "zarn", "password": PASSWORD})
        self.assertEqual(client.call("get_address", {"account_index": 0})["address"], address)

        other = self.start_wallet(self.daemon["rpc_port"], "restored")["client"]
        for bad in (" ".join(words.split()[:24]), " ".join(reversed(words.split())), words.replace(words.split()[3], "zzzz")):
            with self.assertRaises(RpcFailure):
                other.call("restore_deterministic_wallet", {"filename": "zarn", "password": "x" * 8, "seed": bad,
                                                           "restore_height": 0})
        restored = other.call("restore_deterministic_wallet", {"filename": "zarn", "password": "other password",
                                                               "seed": words, "restore_height": 0})
        self.assertEqual(restored["address"], address)
        self.assertEqual(other.call("get_address", {"account_index": 0})["address"], address)

    def test_extra_transfers_make_a_long_history_without_money(self):
        wallet = self.start_wallet(self.daemon["rpc_port"])
        client = wallet["client"]
        client.call("create_wallet", {"filename": "zarn", "password": PASSWORD, "language": "English"})
        address = client.call("get_address", {"account_index": 0})["address"]
        client.call("refresh", {"start_height": 0})
        everything = {"in": True, "out": True, "pending": True, "pool": True, "failed": True, "account_index": 0}
        before = client.call("get_transfers", everything).get("in", [])
        balance = client.call("get_balance", {"account_index": 0})["balance"]
        outputs = client.call("incoming_transfers", {"transfer_type": "all", "account_index": 0})["transfers"]

        self.scenario({"wallet": {"extra_transfers": 3}})
        made = client.call("get_transfers", everything)["in"][len(before):]
        self.assertEqual([entry["amount"] for entry in made], [1000000, 1000001, 1000002])
        self.assertEqual(len({entry["txid"] for entry in made}), 3)
        for entry in made:
            self.assertRegex(entry["txid"], r"\A[0-9a-f]{64}\Z")
            self.assertEqual((entry["address"], entry["type"], entry["height"]), (address, "in", 1))
        self.assertEqual(client.call("get_balance", {"account_index": 0})["balance"], balance)
        self.assertEqual(client.call("incoming_transfers", {"transfer_type": "all", "account_index": 0})["transfers"],
                         outputs)

        self.scenario({"wallet": {"extra_transfers": "many"}})
        self.assertEqual(client.call("get_transfers", everything).get("in", []), before)

    def test_a_request_dropped_first_is_still_carried_out(self):
        wallet = self.start_wallet(self.daemon["rpc_port"])
        client = wallet["client"]
        client.call("get_version")  # the Digest challenge is known: the next request is read and authorised
        self.scenario({"wallet": {"methods": {"create_wallet": {"drop_first": True, "delay_ms": 300, "times": 1}}}})
        with self.assertRaises((OSError, http.client.HTTPException)):
            client.call("create_wallet", {"filename": "zarn", "password": PASSWORD, "language": "English"})
        # Nobody hears of it, but the wallet is made once the delay is over.
        address = support.wait_for(lambda: self._address(client), timeout=30)
        self.assertEqual(len(address), 95)

    @staticmethod
    def _address(client):
        try:
            return client.call("get_address", {"account_index": 0})["address"]
        except RpcFailure:
            return None

    def test_change_password_and_attributes_survive_a_kill_after_store(self):
        wallet = self.start_wallet(self.daemon["rpc_port"])
        client = wallet["client"]
        client.call("create_wallet", {"filename": "zarn", "password": PASSWORD, "language": "English"})
        with self.assertRaises(RpcFailure) as caught:
            client.call("get_attribute", {"key": "zarn.payment.receipts.v1"})
        self.assertEqual(caught.exception.code, -45)
        client.call("set_attribute", {"key": "zarn.payment.receipts.v1", "value": '{"a":1}'})
        client.call("add_address_book", {"address": self.network["altar"], "description": "Oltář"})
        with self.assertRaises(RpcFailure) as caught:
            client.call("change_wallet_password", {"old_password": "wrong", "new_password": "new password"})
        self.assertEqual(caught.exception.code, -22)
        client.call("change_wallet_password", {"old_password": PASSWORD, "new_password": "new password"})
        client.call("set_attribute", {"key": "zarn.personal.words.v1", "value": "tajná slova"})
        client.call("store")
        client.call("set_attribute", {"key": "unsaved", "value": "lost"})
        wallet["process"].popen.kill()
        wallet["process"].popen.wait()

        again = self.start_wallet(self.daemon["rpc_port"])["client"]
        with self.assertRaises(RpcFailure):
            again.call("open_wallet", {"filename": "zarn", "password": PASSWORD})
        again.call("open_wallet", {"filename": "zarn", "password": "new password"})
        self.assertEqual(again.call("get_attribute", {"key": "zarn.payment.receipts.v1"})["value"], '{"a":1}')
        self.assertEqual(again.call("get_attribute", {"key": "zarn.personal.words.v1"})["value"], "tajná slova")
        with self.assertRaises(RpcFailure) as caught:
            again.call("get_attribute", {"key": "unsaved"})
        self.assertEqual(caught.exception.code, -45)
        book = again.call("get_address_book", {"entries": []})["entries"]
        self.assertEqual(book, [{"index": 0, "address": self.network["altar"], "description": "Oltář",
                                 "payment_id": "0000000000000000"}])

        with open(self.env["ZARN_LOCALNET_LOG"]) as handle:
            lines = [json.loads(line) for line in handle]
        self.assertTrue(any(e.get("method") == "change_wallet_password" for e in lines))
        text = json.dumps(lines)
        for secret in (PASSWORD, "new password", "tajná slova"):
            self.assertNotIn(secret, text)

    def test_an_open_wallet_is_held_until_its_process_ends(self):
        first = self.start_wallet(self.daemon["rpc_port"], "book")
        first["client"].call("create_wallet", {"filename": "zarn", "password": PASSWORD, "language": "English"})
        first["client"].call("change_wallet_password", {"old_password": PASSWORD, "new_password": PASSWORD})
        second = self.start_wallet(self.daemon["rpc_port"], "book")
        with self.assertRaises(RpcFailure) as caught:
            second["client"].call("open_wallet", {"filename": "zarn", "password": PASSWORD})
        self.assertEqual(caught.exception.code, -1)
        self.assertIn("opened by another wallet program", str(caught.exception))

        # Closed, the wallet is free; a process that ends frees it too, however it ends.
        first["client"].call("close_wallet")
        second["client"].call("open_wallet", {"filename": "zarn", "password": PASSWORD})
        with self.assertRaises(RpcFailure) as caught:
            first["client"].call("open_wallet", {"filename": "zarn", "password": PASSWORD})
        self.assertEqual(caught.exception.code, -1)
        second["process"].popen.kill()
        second["process"].popen.wait()
        first["client"].call("open_wallet", {"filename": "zarn", "password": PASSWORD})

    def test_keys_file_alone_opens_elsewhere_after_a_password_change(self):
        words_password = "tři osobní slova"
        wallet = self.start_wallet(self.daemon["rpc_port"], "book")
        client = wallet["client"]
        client.call("create_wallet", {"filename": "zarn", "password": words_password, "language": "English"})
        address = client.call("get_address", {"account_index": 0})["address"]
        mnemonic = client.call("query_key", {"key_type": "mnemonic"})["key"]
        client.call("close_wallet")
        with open(os.path.join(wallet["dir"], "zarn.keys"), "rb") as handle:
            backup = handle.read()
        client.call("open_wallet", {"filename": "zarn", "password": words_password})
        client.call("change_wallet_password", {"old_password": words_password, "new_password": PASSWORD})
        client.call("set_attribute", {"key": "zarn.personal.words.v1", "value": words_password})
        client.call("store")
        client.call("close_wallet")
        client.call("open_wallet", {"filename": "zarn", "password": PASSWORD})
        self.assertEqual(client.call("get_address", {"account_index": 0})["address"], address)
        client.call("close_wallet")

        other = self.start_wallet(self.daemon["rpc_port"], "from-backup")
        with open(os.path.join(other["dir"], "zarn.keys"), "wb") as handle:
            handle.write(backup)
        other["client"].call("open_wallet", {"filename": "zarn", "password": words_password})
        self.assertEqual(other["client"].call("get_address", {"account_index": 0})["address"], address)
        self.assertEqual(other["client"].call("query_key", {"key_type": "mnemonic"})["key"], mnemonic)
        self.assertEqual(other["client"].call("get_height")["height"], 1)

    def test_address_book(self):
        client = self.start_wallet(self.daemon["rpc_port"])["client"]
        client.call("create_wallet", {"filename": "zarn", "password": PASSWORD, "language": "English"})
        self.assertEqual(client.call("get_address_book", {"entries": []}), {})
        with self.assertRaises(RpcFailure) as caught:
            client.call("add_address_book", {"address": "Z" * 95, "description": "x"})
        self.assertEqual(caught.exception.code, -2)
        self.assertEqual(client.call("add_address_book", {"address": self.network["altar"], "description": "A"})["index"], 0)
        self.assertEqual(client.call("add_address_book", {"address": self.network["founder"], "description": "B"})["index"], 1)
        client.call("edit_address_book", {"index": 0, "address": self.network["altar"], "description": "Oltář",
                                          "set_address": True, "set_description": True})
        for method, params in (("edit_address_book", {"index": 2, "set_description": True, "description": "x"}),
                               ("delete_address_book", {"index": 5})):
            with self.assertRaises(RpcFailure) as caught:
                client.call(method, params)
            self.assertEqual(caught.exception.code, -12)
        client.call("delete_address_book", {"index": 0})
        entries = client.call("get_address_book", {"entries": []})["entries"]
        self.assertEqual([(e["index"], e["address"], e["description"]) for e in entries],
                         [(0, self.network["founder"], "B")])

    def test_addresses_integrated_and_signatures(self):
        client = self.start_wallet(self.daemon["rpc_port"])["client"]
        client.call("create_wallet", {"filename": "zarn", "password": PASSWORD, "language": "English"})
        own = client.call("get_address", {"account_index": 0})["address"]
        sub = client.call("get_address", {"account_index": 0, "address_index": [1]})["addresses"][0]["address"]
        made = client.call("make_integrated_address", {"standard_address": own, "payment_id": "56530242ffffffff"})
        self.assertEqual(len(made["integrated_address"]), 106)
        self.assertEqual(made["payment_id"], "56530242ffffffff")
        split = client.call("split_integrated_address", {"integrated_address": made["integrated_address"]})
        self.assertEqual((split["standard_address"], split["payment_id"]), (own, "56530242ffffffff"))

        cases = [(own, True, False, False), (sub, True, False, True), (made["integrated_address"], True, True, False),
                 (own[:-1] + ("2" if own[-1] != "2" else "3"), False, False, False), ("", False, False, False)]
        for address, valid, integrated, subaddress in cases:
            with self.subTest(address=address):
                reply = client.call("validate_address", {"address": address, "any_net_type": False,
                                                         "allow_openalias": False})
                self.assertEqual((reply["valid"], reply["integrated"], reply["subaddress"]), (valid, integrated, subaddress))
                if valid:
                    self.assertEqual(reply["nettype"], self.network["nettype"])
        for method, params, code in (("make_integrated_address", {"standard_address": sub, "payment_id": "00" * 8}, -2),
                                     ("make_integrated_address", {"standard_address": own, "payment_id": "xyz"}, -5),
                                     ("split_integrated_address", {"integrated_address": own}, -2)):
            with self.subTest(method=method, params=params):
                with self.assertRaises(RpcFailure) as caught:
                    client.call(method, params)
                self.assertEqual(caught.exception.code, code)

        message = "ZARN-GENESIS-ADDRESS-CONTROL/1|" + self.network["genesis"] + "|" + own
        signature = client.call("sign", {"data": message, "signature_type": "spend"})["signature"]
        self.assertTrue(signature.startswith("SigV2") and len(signature) <= 120)
        self.assertEqual(client.call("verify", {"data": message, "address": own, "signature": signature}),
                         {"good": True, "version": 2, "old": False, "signature_type": "spend"})
        self.assertFalse(client.call("verify", {"data": message + "x", "address": own, "signature": signature})["good"])
        self.assertFalse(client.call("verify", {"data": message, "address": self.network["altar"],
                                                "signature": signature})["good"])

    def test_founder_words_restore_the_founder_wallet(self):
        client = self.start_wallet(self.daemon["rpc_port"])["client"]
        restored = client.call("restore_deterministic_wallet", {
            "filename": "zarn", "password": PASSWORD, "restore_height": 0, "seed": FOUNDER_WORDS})
        self.assertEqual(restored["address"], self.network["founder"])
        self.mine(self.daemon, 60)
        client.call("refresh", {"start_height": 0})
        genesis = [t for t in client.call("incoming_transfers", {"transfer_type": "all", "account_index": 0})["transfers"]
                   if t["tx_hash"] == self.network["genesis_transaction"]]
        self.assertEqual(len(genesis), 1)
        self.assertEqual((genesis[0]["amount"], genesis[0]["block_height"], genesis[0]["spent"], genesis[0]["unlocked"]),
                         (self.network["genesis_amount"], 0, False, True))

        altar = self.start_wallet(self.daemon["rpc_port"], "altar")["client"]
        self.assertEqual(altar.call("restore_deterministic_wallet", {
            "filename": "zarn", "password": PASSWORD, "restore_height": 0, "seed": ALTAR_WORDS})["address"],
            self.network["altar"])


def read_words(name):
    with open(os.path.join(support.LOCALNET, "README.md"), encoding="utf-8") as handle:
        text = handle.read()
    marker = f"<!-- {name} words -->"
    return text.split(marker)[1].split("`")[1]


FOUNDER_WORDS = read_words("founder")
ALTAR_WORDS = read_words("altar")

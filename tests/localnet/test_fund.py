"""`zarn-localnet fund`: mining to an address on the running local network, found through its state directory."""

import json
import os
import subprocess
import sys

import support

PASSWORD = "fund pass"
COIN = 100000000


class TestFund(support.LocalnetCase):
    def setUp(self):
        super().setUp()
        self.state = os.path.join(self.tmp.name, "daemon")
        self.daemon = self.start_daemon()

    def fund(self, *arguments, state=None):
        """(exit code, stdout, stderr) of one `zarn-localnet fund` run."""
        run = subprocess.run([sys.executable, os.path.join(support.LOCALNET, "zarn-localnet"), "fund",
                              "--state-dir", state or self.state, *arguments],
                             env=self.env, capture_output=True, text=True, timeout=120)
        return run.returncode, run.stdout, run.stderr

    def test_the_wallet_receives_the_rewards(self):
        wallet = self.start_wallet(self.daemon["rpc_port"])["client"]
        wallet.call("create_wallet", {"filename": "zarn", "password": PASSWORD, "language": "English"})
        address = wallet.call("get_address", {"account_index": 0})["address"]

        code, out, err = self.fund(address, "61")
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(out), {"address": address, "blocks": 61, "height": 62})

        wallet.call("refresh", {"start_height": 0})
        balance = wallet.call("get_balance", {"account_index": 0})
        self.assertEqual(balance["balance"], 61 * 10 * COIN)
        self.assertEqual(balance["unlocked_balance"], 2 * 10 * COIN)  # rewards are spendable 60 blocks on

        code, out, err = self.fund(address)
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(out)["height"], 62 + 70)

    def test_refusals_say_why(self):
        cases = [
            (["Znot-an-address", "1"], 1, "not a standard address"),
            ([self.network["founder"], "0"], 2, "BLOCKS must be 1 to 100000"),
            ([self.network["founder"], "many"], 2, "invalid int value"),
            ([], 2, "the following arguments are required: address"),
        ]
        for arguments, expected, text in cases:
            with self.subTest(arguments=arguments):
                code, out, err = self.fund(*arguments)
                self.assertEqual(code, expected)
                self.assertIn(text, err)
                self.assertEqual(out, "")
        self.assertEqual(support.post_json(self.daemon["rpc_port"], "/get_height", {})["height"], 1)

    def test_no_network_running(self):
        # Never started here.
        code, _, err = self.fund(self.network["founder"], "1", state=os.path.join(self.tmp.name, "elsewhere"))
        self.assertEqual(code, 1)
        self.assertIn("no local network is running", err)

        # Ended cleanly: the running file goes with it.
        running = os.path.join(self.state, "running.json")
        with open(running) as handle:
            self.assertEqual(json.load(handle)["rpc_port"], self.daemon["rpc_port"])
        support.terminate(self.daemon["process"])
        self.assertFalse(os.path.exists(running))
        code, _, err = self.fund(self.network["founder"], "1")
        self.assertEqual(code, 1)
        self.assertIn("no local network is running", err)

        # Killed: the file stays behind but names a process that is gone.
        again = self.start_daemon()
        again["process"].stop()
        self.assertTrue(os.path.exists(running))
        code, _, err = self.fund(self.network["founder"], "1")
        self.assertEqual(code, 1)
        self.assertIn("has ended", err)

"""The own node daemon stand-in: its launch line, identity, rounds, stop and failure switches."""

import hashlib
import json
import os
import sys
import time

import support

RIDOR = os.path.join(support.LOCALNET, "ridor")


def launch_line(data_dir, p2p, rpc, zmq):
    return ["--offline", "--non-interactive", "--data-dir", data_dir, "--p2p-bind-ip", "127.0.0.1",
            "--p2p-bind-port", str(p2p), "--rpc-bind-ip", "127.0.0.1", "--rpc-bind-port", str(rpc),
            "--rpc-ssl", "disabled", "--no-zmq", "--zmq-rpc-bind-ip", "127.0.0.1", "--zmq-rpc-bind-port", str(zmq),
            "--disable-dns-checkpoints", "--check-updates", "disabled", "--max-concurrency", "2",
            "--log-file", os.path.join(data_dir, "zarn.log"), "--max-log-file-size", "5000000",
            "--max-log-files", "2"]


class TestRidor(support.LocalnetCase):
    def start_node(self, name="node", expect_up=True):
        data = os.path.join(self.tmp.name, name)
        os.makedirs(data, exist_ok=True)
        port = support.free_port()
        argv = launch_line(data, support.free_port(), port, support.free_port())
        process = self.spawn([sys.executable, RIDOR, *argv])
        node = {"process": process, "port": port, "dir": data, "argv": argv}
        if expect_up:
            support.wait_for(lambda: self.reachable(node), timeout=15)
        return node

    def reachable(self, node):
        if node["process"].popen.poll() is not None:
            self.fail("ridor ended: " + node["process"].popen.stderr.read().decode(errors="replace"))
        try:
            return self.rpc(node, "get_height")
        except OSError:
            return None

    def rpc(self, node, method, params=None):
        return support.post_json(node["port"], "/json_rpc",
                                 {"jsonrpc": "2.0", "id": "t", "method": method, "params": params or {}})

    def log_lines(self):
        try:
            with open(self.env["ZARN_LOCALNET_LOG"]) as handle:
                return [json.loads(line) for line in handle]
        except FileNotFoundError:
            return []

    def test_version_banner_and_switches(self):
        for switches, output, code in [
            ({}, "ZARN Native 1.0.0 (mainnet)\n", 0),
            ({"version_banner": "ZARN Native 9.9.9 (mainnet)"}, "ZARN Native 9.9.9 (mainnet)\n", 0),
            ({"version_exit": 3}, "ZARN Native 1.0.0 (mainnet)\n", 3),
        ]:
            with self.subTest(switches=switches):
                self.scenario({"ridor": switches})
                process = self.spawn([sys.executable, RIDOR, "--version"])
                out, _ = process.popen.communicate(timeout=15)
                self.assertEqual((out.decode(), process.popen.returncode), (output, code))
        self.env["ZARN_RIDOR_VERSION"] = "2.3.4"
        self.scenario({})
        process = self.spawn([sys.executable, RIDOR, "--version"])
        self.assertEqual(process.popen.communicate(timeout=15)[0], b"ZARN Native 2.3.4 (mainnet)\n")

    def test_launch_line_is_checked_strictly(self):
        data = os.path.join(self.tmp.name, "strict")
        os.makedirs(data)
        good = launch_line(data, 40001, 40002, 40003)
        cases = {
            "one missing": good[:-1],
            "one more": good + ["--extra"],
            "reordered": [good[1], good[0]] + good[2:],
            "relative data dir": good[:3] + ["strict"] + good[4:],
            "port zero": good[:11] + ["0"] + good[12:],
            "same ports": launch_line(data, 40001, 40001, 40003),
            "leading zero": good[:7] + ["040001"] + good[8:],
            "other log file": good[:25] + [os.path.join(self.tmp.name, "zarn.log")] + good[26:],
            "ssl on": good[:13] + ["enabled"] + good[14:],
        }
        for name, argv in cases.items():
            with self.subTest(name):
                process = self.spawn([sys.executable, RIDOR, *argv])
                _, err = process.popen.communicate(timeout=15)
                self.assertEqual(process.popen.returncode, 2, err)
                self.assertIn(b"ridor: ", err)
        refused = [e for e in self.log_lines() if e.get("event") == "refused"]
        self.assertEqual(len(refused), len(cases))

    def test_identity_pool_and_stop(self):
        node = self.start_node()
        info = self.rpc(node, "get_info")["result"]
        self.assertEqual((info["status"], info["nettype"], info["zarn_rules_version"],
                          info["zarn_staking_activation_height"], info["height"]),
                         ("OK", self.network["nettype"], self.network["rules_version"],
                          self.network["staking_height"], 1))
        header = self.rpc(node, "get_block_header_by_height", {"height": 0})["result"]["block_header"]
        self.assertEqual(header["hash"], self.network["genesis"])
        last = self.rpc(node, "get_last_block_header")["result"]["block_header"]
        self.assertEqual((last["height"], last["wide_cumulative_difficulty"]), (0, "0x1"))
        pool = support.post_json(node["port"], "/get_transaction_pool", {})
        self.assertEqual((pool["status"], pool["transactions"]), ("OK", []))
        refused = support.post_json(node["port"], "/send_raw_transaction", {"tx_as_hex": "00"})
        self.assertEqual(refused["status"], "Failed")
        with open(os.path.join(node["dir"], "ridor-arguments.json")) as handle:
            self.assertEqual(json.load(handle), node["argv"])
        self.assertEqual(support.post_json(node["port"], "/stop_daemon", {})["status"], "OK")
        self.assertEqual(node["process"].popen.wait(timeout=10), 0)
        events = [e.get("event") for e in self.log_lines() if e["program"] == "ridor" and "event" in e]
        self.assertEqual(events, ["start", "stop"])

    def test_pool_calls_of_the_relay(self):
        node = self.start_node()
        self.mine(node, blocks=62)
        first, second, held = (support.spend_coinbase(n) for n in (1, 2, 3))

        def submit(blob, do_not_relay=False):
            return support.post_json(node["port"], "/send_raw_transaction",
                                     {"tx_as_hex": blob, "do_not_relay": do_not_relay})

        self.assertEqual(submit(first)["status"], "OK")
        self.assertEqual(submit(first)["status"], "OK")  # already pooled: taken again
        self.assertEqual(submit(held, do_not_relay=True)["status"], "OK")
        spent_twice = submit(support.spend_coinbase(1, salt="other"))
        self.assertEqual((spent_twice["status"], spent_twice["double_spend"]), ("Failed", True))
        # Refusals staged by the scenario, without touching the pool.
        self.scenario({"ridor": {"paths": {"send_raw_transaction": {"times": 1, "merge": {"status": "Failed",
                                                                                        "fee_too_low": True}}}}})
        staged = submit(second)
        self.assertEqual((staged["status"], staged["fee_too_low"]), ("Failed", True))
        self.scenario({"ridor": {"paths": {"send_raw_transaction": {"replace": {"status": "Failed",
                                                                              "double_spend": True}}}}})
        self.assertTrue(submit(second)["double_spend"])
        self.scenario({})

        pool = support.post_json(node["port"], "/get_transaction_pool", {})
        listed = {entry["tx_blob"]: entry for entry in pool["transactions"]}
        self.assertEqual(set(listed), {first, held, second})  # the merge rule still did the work
        self.assertEqual([listed[b]["do_not_relay"] for b in (first, held)], [False, True])
        for blob, entry in listed.items():
            self.assertEqual(entry["id_hash"], hashlib.sha256(bytes.fromhex(blob)).hexdigest())
        self.scenario({"ridor": {"paths": {"get_transaction_pool": {"replace": {"status": "Failed"}}}}})
        self.assertEqual(support.post_json(node["port"], "/get_transaction_pool", {})["status"], "Failed")
        logged = [e for e in self.log_lines() if e.get("path") == "send_raw_transaction"]
        self.assertEqual(len(logged), 6)
        self.assertEqual(logged[2]["params"], {"tx_as_hex": held, "do_not_relay": True})

    def test_chain_survives_a_restart(self):
        node = self.start_node()
        self.mine(node, 5)
        support.post_json(node["port"], "/stop_daemon", {})
        node["process"].popen.wait(timeout=10)
        again = self.spawn([sys.executable, RIDOR, *node["argv"]])
        node["process"] = again
        support.wait_for(lambda: self.reachable(node), timeout=15)
        self.assertEqual(self.rpc(node, "get_info")["result"]["height"], 6)

    def test_a_seed_is_cut_back_to_its_last_whole_round(self):
        source = self.start_node("source")
        self.mine(source, rounds=3)
        whole = support.post_json(source["port"], "/localnet/status", {})
        self.mine(source, blocks=1)
        self.assertFalse(support.post_json(source["port"], "/localnet/status", {})["round_complete"])
        self.env["ZARN_RIDOR_SEED"] = source["dir"]
        seeded = self.start_node("seeded")
        status = support.post_json(seeded["port"], "/localnet/status", {})
        self.assertTrue(status["round_complete"])
        self.assertEqual((status["height"], status["top"]), (whole["height"], whole["top"]))

    def mine(self, node, blocks=None, rounds=None):
        body = {"blocks": blocks} if rounds is None else {"rounds": rounds}
        return support.post_json(node["port"], "/localnet/mine", body)

    def test_rounds_move_between_nodes(self):
        source, target = self.start_node("source"), self.start_node("target")
        self.mine(source, rounds=4)
        status = support.post_json(source["port"], "/localnet/status", {})
        self.assertTrue(status["round_complete"])
        count = status["height"]
        genesis = self.network["genesis"]
        # Only round starts after the right block give a round.
        self.assertIn("error", self.rpc(source, "get_zarn_round", {"start_height": 1, "previous_block": "0" * 64}))
        first = self.rpc(source, "get_zarn_round", {"start_height": 1, "previous_block": genesis})["result"]
        self.assertIn(len(first["blocks"]), (2, 3))
        self.assertEqual(first["next_height"], 1 + len(first["blocks"]))
        self.assertIn("error", self.rpc(source, "get_zarn_round",
                                        {"start_height": 2, "previous_block": first["last_block"]}))
        height, parent = 1, genesis
        while height < count:
            piece = self.rpc(source, "get_zarn_round", {"start_height": height, "previous_block": parent})["result"]
            written = self.rpc(target, "import_zarn_round",
                               {"blocks": piece["blocks"], "transactions": piece["transactions"]})["result"]
            self.assertEqual((written["status"], written["next_height"], written["last_block"]),
                             ("OK", piece["next_height"], piece["last_block"]))
            height, parent = piece["next_height"], piece["last_block"]
        self.assertEqual(self.rpc(target, "get_last_block_header")["result"]["block_header"]["hash"],
                         self.rpc(source, "get_last_block_header")["result"]["block_header"]["hash"])
        # The same round again no longer starts at the tip.
        self.assertIn("error", self.rpc(target, "import_zarn_round",
                                        {"blocks": first["blocks"], "transactions": first["transactions"]}))
        # A block that pays itself too much is refused and changes nothing.
        self.mine(source, rounds=1)
        piece = self.rpc(source, "get_zarn_round", {"start_height": count, "previous_block": parent})["result"]
        damaged = bytes.fromhex(piece["blocks"][-1]).replace(b'"amount":1000000000,', b'"amount":1000000001,')
        blocks = piece["blocks"][:-1] + [damaged.hex()]
        self.assertIn("error", self.rpc(target, "import_zarn_round",
                                        {"blocks": blocks, "transactions": piece["transactions"]}))
        self.assertEqual(self.rpc(target, "get_info")["result"]["height"], count)

    def test_branch_adoption_needs_more_work_and_the_expected_tip(self):
        source, target = self.start_node("source"), self.start_node("target")
        self.mine(source, rounds=3)
        self.mine(target, rounds=1)
        genesis = self.network["genesis"]
        count = support.post_json(source["port"], "/localnet/status", {})["height"]
        rounds, height, parent = [], 1, genesis
        while height < count:
            piece = self.rpc(source, "get_zarn_round", {"start_height": height, "previous_block": parent})["result"]
            rounds.append({"blocks": piece["blocks"], "transactions": piece["transactions"]})
            height, parent = piece["next_height"], piece["last_block"]
        tip = self.rpc(target, "get_last_block_header")["result"]["block_header"]["hash"]
        wrong = self.rpc(target, "adopt_zarn_branch", {"expected_tip": "0" * 64, "candidate_tip": parent,
                                                       "rounds": rounds})
        self.assertIn("error", wrong)
        other_end = self.rpc(target, "adopt_zarn_branch", {"expected_tip": tip, "candidate_tip": genesis,
                                                           "rounds": rounds})
        self.assertIn("error", other_end)
        # The target's own chain is no better than itself.
        own = self.rpc(target, "get_zarn_round", {"start_height": 1, "previous_block": genesis})["result"]
        same = self.rpc(target, "adopt_zarn_branch", {"expected_tip": tip, "candidate_tip": own["last_block"],
                                                      "rounds": [{"blocks": own["blocks"],
                                                                  "transactions": own["transactions"]}]})
        self.assertIn("error", same)
        done = self.rpc(target, "adopt_zarn_branch", {"expected_tip": tip, "candidate_tip": parent,
                                                      "rounds": rounds})["result"]
        self.assertEqual((done["next_height"], done["last_block"]), (count, parent))
        self.assertEqual(self.rpc(target, "get_info")["result"]["height"], count)

    def test_fork_switches(self):
        node = self.start_node("fork")
        self.mine(node, rounds=4)
        status = support.post_json(node["port"], "/localnet/status", {})
        starts = status["round_starts"]
        self.assertEqual(starts[0][0], 1)
        self.assertEqual(sum(size for _, size in starts) + 1, status["height"])
        last_start, last_size = starts[-1]
        before = self.rpc(node, "get_block_header_by_height", {"height": last_start + 1})["result"]["block_header"]
        cases = [
            ("inside a round", last_start + 1, 1),
            ("at a boundary", status["height"], 2),
        ]
        for name, keep, nonce in cases:
            with self.subTest(name):
                forked = support.post_json(node["port"], "/localnet/fork", {"keep": keep, "nonce": nonce})
                self.assertEqual(forked["height"], keep + 1)
                header = self.rpc(node, "get_block_header_by_height", {"height": keep})["result"]["block_header"]
                self.assertEqual(header["nonce"], nonce)
                if keep == last_start + 1:
                    self.assertNotEqual(header["hash"], before["hash"])
                    self.assertFalse(support.post_json(node["port"], "/localnet/status", {})["round_complete"]
                                     and last_size == 3)
                self.mine(node, rounds=0)
                self.assertTrue(support.post_json(node["port"], "/localnet/status", {})["round_complete"])
        refused = support.post_json(node["port"], "/localnet/fork", {"keep": 0})
        self.assertEqual(refused["status"], "Failed")

    def test_work_lie_switch(self):
        node = self.start_node("liar")
        self.mine(node, rounds=1)
        honest = self.rpc(node, "get_last_block_header")["result"]["block_header"]
        self.scenario({"ridor": {"work_bonus": 1000}})
        lying = self.rpc(node, "get_last_block_header")["result"]["block_header"]
        self.assertEqual(lying["hash"], honest["hash"])
        self.assertEqual(int(lying["wide_cumulative_difficulty"], 16),
                         int(honest["wide_cumulative_difficulty"], 16) + 1000)
        by_height = self.rpc(node, "get_block_header_by_height", {"height": 0})["result"]["block_header"]
        self.assertEqual(by_height["cumulative_difficulty"], 1001)
        # Its rounds stay honest: the blocks are what they are.
        first = self.rpc(node, "get_zarn_round", {"start_height": 1, "previous_block": self.network["genesis"]})
        self.assertIn("result", first)
        methods = [entry.get("method") for entry in self.log_lines() if entry.get("program") == "ridor"]
        self.assertIn("get_zarn_round", methods)

    def test_failure_switches(self):
        self.scenario({"ridor": {"exit_at_start": 7}})
        node = self.start_node("crash", expect_up=False)
        self.assertEqual(node["process"].popen.wait(timeout=15), 7)
        self.scenario({"ridor": {"exit_after_ms": 300, "exit_code": 9}})
        node = self.start_node("later")
        self.assertEqual(node["process"].popen.wait(timeout=15), 9)
        self.scenario({"ridor": {"ignore_stop": True, "methods": {"get_info": {"merge": {"nettype": "testnet"}}}}})
        node = self.start_node("stubborn")
        self.assertEqual(self.rpc(node, "get_info")["result"]["nettype"], "testnet")
        support.post_json(node["port"], "/stop_daemon", {})
        time.sleep(0.5)
        self.assertIsNone(node["process"].popen.poll())

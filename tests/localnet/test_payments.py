"""Payments on the simulated chain, and the faults that the scenario file injects into them."""

import http.client
import json
import time

import support
from support import RpcFailure

PASSWORD = "payments pass"
COIN = 100000000


class PaymentCase(support.LocalnetCase):
    daemon_args = ()

    def setUp(self):
        super().setUp()
        self.daemon = self.start_daemon(*self.daemon_args)
        self.processes = {}
        self.a = self.open_new("a")
        self.b = self.open_new("b")
        self.address_a = self.a.call("get_address", {"account_index": 0})["address"]
        self.address_b = self.b.call("get_address", {"account_index": 0})["address"]

    def open_new(self, name):
        started = self.start_wallet(self.daemon["rpc_port"], name)
        self.processes[name] = started["process"]
        client = started["client"]
        client.call("create_wallet", {"filename": "zarn", "password": PASSWORD, "language": "English"})
        return client

    def fund_a(self, blocks=61):
        self.mine(self.daemon, blocks, self.address_a)
        self.a.call("refresh", {"start_height": 0})

    def prepare(self, client, address, amount, method="transfer"):
        return client.call(method, {"destinations": [{"address": address, "amount": amount}], "account_index": 0,
                                    "do_not_relay": True, "get_tx_metadata": True})

    def daemon_tx(self, txid):
        return support.post_json(self.daemon["rpc_port"], "/get_transactions",
                                 {"txs_hashes": [txid], "decode_as_json": True})


class TestPayment(PaymentCase):
    def test_a_pays_b_and_b_sees_it_after_the_next_block(self):
        self.fund_a()
        balance = self.a.call("get_balance", {"account_index": 0})
        self.assertEqual(balance["balance"], 61 * 10 * COIN)
        self.assertEqual(balance["unlocked_balance"], 2 * 10 * COIN)

        prepared = self.prepare(self.a, self.address_b, 150000000)
        self.assertRegex(prepared["tx_hash"], r"\A[0-9a-f]{64}\Z")
        self.assertEqual(prepared["amount"], 150000000)
        self.assertGreater(prepared["fee"], 0)
        self.assertRegex(prepared["tx_metadata"], r"\A(?:[0-9a-f]{2})+\Z")
        self.assertEqual(self.daemon_tx(prepared["tx_hash"])["missed_tx"], [prepared["tx_hash"]])

        relayed = self.a.call("relay_tx", {"hex": prepared["tx_metadata"]})
        self.assertEqual(relayed["tx_hash"], prepared["tx_hash"])
        pending = self.a.call("get_transfer_by_txid", {"txid": prepared["tx_hash"]})["transfer"]
        self.assertEqual((pending["type"], pending["amount"]), ("pending", 150000000))
        self.assertEqual(self.b.call("get_transfers", {"in": True, "pool": True})["pool"][0]["amount"], 150000000)
        self.assertEqual(self.b.call("get_balance", {"account_index": 0})["balance"], 0)

        self.mine(self.daemon, 1)
        self.b.call("refresh", {"start_height": 0})
        transfers = self.b.call("get_transfers", {"in": True, "out": True, "pending": True, "pool": True,
                                                  "failed": True, "account_index": 0})
        self.assertEqual(list(transfers), ["in"])
        incoming = transfers["in"][0]
        self.assertEqual((incoming["txid"], incoming["amount"], incoming["type"], incoming["confirmations"],
                          incoming["locked"], incoming["address"]),
                         (prepared["tx_hash"], 150000000, "in", 1, True, self.address_b))
        self.assertEqual(self.b.call("get_balance", {"account_index": 0})["balance"], 150000000)
        self.assertEqual(self.b.call("get_balance", {"account_index": 0})["unlocked_balance"], 0)

        self.a.call("refresh", {"start_height": 0})
        sent = self.a.call("get_transfers", {"out": True, "account_index": 0})["out"][0]
        self.assertEqual((sent["txid"], sent["amount"], sent["fee"], sent["destinations"]),
                         (prepared["tx_hash"], 150000000, prepared["fee"],
                          [{"address": self.address_b, "amount": 150000000}]))
        self.assertEqual(self.a.call("get_balance", {"account_index": 0})["balance"],
                         61 * 10 * COIN - 150000000 - prepared["fee"])

        # Ten confirmations unlock the payment; the proof of the payment checks out for the recipient.
        self.mine(self.daemon, 9)
        self.b.call("refresh", {"start_height": 0})
        self.assertEqual(self.b.call("get_balance", {"account_index": 0})["unlocked_balance"], 150000000)
        proof = self.a.call("get_tx_proof", {"txid": prepared["tx_hash"], "address": self.address_b, "message": "m"})
        self.assertTrue(proof["signature"].startswith("OutProofV2"))
        checked = self.b.call("check_tx_proof", {"txid": prepared["tx_hash"], "address": self.address_b,
                                                 "message": "m", "signature": proof["signature"]})
        self.assertEqual((checked["good"], checked["received"], checked["in_pool"]), (True, 150000000, False))
        self.assertFalse(self.b.call("check_tx_proof", {"txid": prepared["tx_hash"], "address": self.address_b,
                                                        "message": "other", "signature": proof["signature"]})["good"])
        with self.assertRaises(RpcFailure) as caught:
            self.b.call("get_tx_proof", {"txid": prepared["tx_hash"], "address": self.address_b, "message": "m"})
        self.assertEqual(caught.exception.code, -24)

    def test_double_spend_is_refused_and_amounts_are_checked(self):
        self.fund_a(61)
        first = self.prepare(self.a, self.address_b, COIN)
        second = self.prepare(self.a, self.address_b, 2 * COIN)
        self.a.call("relay_tx", {"hex": first["tx_metadata"]})
        with self.assertRaises(RpcFailure) as caught:
            self.a.call("relay_tx", {"hex": second["tx_metadata"]})
        self.assertEqual(caught.exception.code, -16)
        for params, code in (({"destinations": [{"address": self.address_b, "amount": 0}]}, -20),
                             ({"destinations": [{"address": "Z" * 95, "amount": 1}]}, -2),
                             ({"destinations": [{"address": self.address_b, "amount": 100 * COIN}]}, -37),
                             ({"destinations": [{"address": self.address_b, "amount": 10000 * COIN}]}, -17)):
            with self.subTest(params=params):
                with self.assertRaises(RpcFailure) as caught:
                    self.a.call("transfer", dict(params, do_not_relay=True, get_tx_metadata=True))
                self.assertEqual(caught.exception.code, code)
        with self.assertRaises(RpcFailure) as caught:
            self.a.call("relay_tx", {"hex": "00ff"})
        self.assertEqual(caught.exception.code, -27)

    def test_variable_symbol_reaches_the_recipient(self):
        self.fund_a()
        integrated = self.b.call("make_integrated_address", {"standard_address": self.address_b,
                                                             "payment_id": "565303123fffffff"})["integrated_address"]
        prepared = self.prepare(self.a, integrated, COIN)
        self.a.call("relay_tx", {"hex": prepared["tx_metadata"]})
        self.mine(self.daemon, 1)
        self.b.call("refresh", {"start_height": 0})
        incoming = self.b.call("get_transfers", {"in": True, "account_index": 0})["in"][0]
        self.assertEqual(incoming["payment_id"], "565303123fffffff")


    def test_subaddress_rescan_and_a_lost_record_found_by_scan_tx(self):
        self.fund_a()
        sub = self.b.call("get_address", {"account_index": 0, "address_index": [1]})["addresses"][0]["address"]
        paid = self.prepare(self.a, sub, COIN)
        self.a.call("relay_tx", {"hex": paid["tx_metadata"]})
        self.a.call("store")
        lost = self.prepare(self.a, self.address_b, 2 * COIN)
        self.a.call("relay_tx", {"hex": lost["tx_metadata"]})
        self.mine(self.daemon, 1)

        # The wallet ends before it stores the second relay: after a restart only scan_tx finds it.
        self.processes["a"].popen.kill()
        self.processes["a"].popen.wait()
        wallet_a = self.start_wallet(self.daemon["rpc_port"], "a")
        wallet_a["client"].call("open_wallet", {"filename": "zarn", "password": PASSWORD})
        a = wallet_a["client"]
        with self.assertRaises(RpcFailure) as caught:
            a.call("get_transfer_by_txid", {"txid": lost["tx_hash"]})
        self.assertEqual(caught.exception.code, -8)
        a.call("scan_tx", {"txids": [lost["tx_hash"]]})
        self.assertEqual(a.call("get_transfer_by_txid", {"txid": lost["tx_hash"]})["transfer"]["type"], "out")

        self.b.call("refresh", {"start_height": 0})
        incoming = self.b.call("get_transfers", {"in": True})["in"]
        self.assertEqual(sorted((t["amount"], t["address"], t["subaddr_index"]["minor"]) for t in incoming),
                         [(COIN, sub, 1), (2 * COIN, self.address_b, 0)])
        before = self.b.call("get_balance", {"account_index": 0})
        self.b.call("rescan_blockchain", {"hard": False})
        self.assertEqual(self.b.call("get_balance", {"account_index": 0}), before)
        self.assertEqual(len(self.b.call("get_transfers", {"in": True})["in"]), 2)

    def test_a_new_chain_behind_the_same_port_is_scanned_afresh(self):
        self.fund_a(12)
        self.assertEqual(self.a.call("get_height")["height"], 13)
        self.daemon["process"].stop()
        fresh = self.start_daemon("--rpc-port", str(self.daemon["rpc_port"]),
                                  "--state-dir", f"{self.tmp.name}/fresh")
        self.mine(fresh, 3)
        self.a.call("refresh", {"start_height": 0})
        self.assertEqual(self.a.call("get_height")["height"], 4)
        self.assertEqual(self.a.call("get_balance", {"account_index": 0})["balance"], 0)
        self.assertEqual(self.a.call("get_transfers", {"in": True}), {})

    def test_wallet_reads_the_chain_only_through_the_facade_routes(self):
        self.fund_a()
        prepared = self.prepare(self.a, self.address_b, COIN)
        self.a.call("relay_tx", {"hex": prepared["tx_metadata"]})
        self.b.call("get_transfers", {"in": True, "pool": True})
        self.mine(self.daemon, 1)
        for client in (self.a, self.b):
            client.call("refresh", {"start_height": 0})
            client.call("zarn_stakes")
        self.a.call("get_tx_proof", {"txid": prepared["tx_hash"], "address": self.address_b, "message": ""})
        from zarnlocal import daemon
        with open(self.env["ZARN_LOCALNET_LOG"]) as handle:
            entries = [json.loads(line) for line in handle]
        used = {(e["path"], e.get("method")) for e in entries
                if e["program"] == "daemon" and not e["path"].startswith("localnet/")}
        self.assertIn(("send_raw_transaction", None), used)
        for path, method in used:
            with self.subTest(path=path, method=method):
                self.assertTrue(method in daemon.METHODS if path == "json_rpc" else path in daemon.ROUTES)


class TestFaults(PaymentCase):
    def test_a_relay_the_node_never_kept_fails_and_frees_the_coins(self):
        self.fund_a()
        before = self.a.call("get_balance", {"account_index": 0})
        self.scenario({"daemon": {"paths": {"send_raw_transaction": {"replace": {"status": "OK"}}}}})
        prepared = self.prepare(self.a, self.address_b, COIN)
        self.a.call("relay_tx", {"hex": prepared["tx_metadata"]})
        self.assertEqual(self.a.call("get_transfer_by_txid", {"txid": prepared["tx_hash"]})["transfer"]["type"], "pending")
        self.assertLess(self.a.call("get_balance", {"account_index": 0})["unlocked_balance"], before["unlocked_balance"])
        self.mine(self.daemon, 1)
        self.a.call("refresh", {"start_height": 0})
        self.assertEqual(self.a.call("get_transfers", {"failed": True})["failed"][0]["txid"], prepared["tx_hash"])
        self.assertEqual(self.a.call("get_balance", {"account_index": 0})["balance"], before["balance"])

    def test_a_relay_whose_daemon_never_answered_may_stay_listed_as_failed(self):
        self.fund_a()
        self.scenario({"wallet": {"list_unsent_relay": True},
                       "daemon": {"paths": {"send_raw_transaction": {"drop": True, "times": 1}}}})
        prepared = self.prepare(self.a, self.address_b, COIN)
        with self.assertRaises(RpcFailure):
            self.a.call("relay_tx", {"hex": prepared["tx_metadata"]})
        self.assertEqual(self.a.call("get_transfer_by_txid", {"txid": prepared["tx_hash"]})["transfer"]["type"], "failed")
        # The same transaction relayed again goes through and waits in the pool.
        self.assertEqual(self.a.call("relay_tx", {"hex": prepared["tx_metadata"]})["tx_hash"], prepared["tx_hash"])
        self.assertEqual(self.a.call("get_transfer_by_txid", {"txid": prepared["tx_hash"]})["transfer"]["type"], "pending")
        self.assertTrue(self.daemon_tx(prepared["tx_hash"])["txs"][0]["in_pool"])

    def test_too_large_and_the_split_that_follows(self):
        self.fund_a(64)
        self.scenario({"wallet": {"too_large": {"amount": COIN}, "split_parts": 3}})
        with self.assertRaises(RpcFailure) as caught:
            self.prepare(self.a, self.address_b, 150000000)
        self.assertEqual(caught.exception.code, -18)
        split = self.prepare(self.a, self.address_b, 150000000, "transfer_split")
        self.assertEqual(len(split["tx_hash_list"]), 3)
        self.assertEqual(sum(split["amount_list"]), 150000000)
        self.assertEqual([d["amounts"] for d in split["amounts_by_dest_list"]], [[a] for a in split["amount_list"]])
        self.assertTrue(all(fee > 0 for fee in split["fee_list"]))
        self.assertEqual(len(set(split["tx_hash_list"])), 3)
        for metadata in split["tx_metadata_list"]:
            self.a.call("relay_tx", {"hex": metadata})
        self.mine(self.daemon, 1)
        self.b.call("refresh", {"start_height": 0})
        self.assertEqual(self.b.call("get_balance", {"account_index": 0})["balance"], 150000000)

        self.scenario({"wallet": {"methods": {"transfer": {"error": {"code": -18, "message": "too big"}, "times": 1}}}})
        with self.assertRaises(RpcFailure) as caught:
            self.prepare(self.a, self.address_b, COIN)
        self.assertEqual(caught.exception.code, -18)
        self.assertIn("tx_hash", self.prepare(self.a, self.address_b, COIN))

    def test_dropped_connection_and_malformed_replies(self):
        cases = [
            ("drop", {"drop": True}, None),
            ("cut short", {"reply": "cut_short"}, None),
            ("non-JSON", {"reply": "non_json"}, lambda status, body: self.assertRaises(ValueError, json.loads, body)),
            ("result not an object", {"reply": "result_not_object"},
             lambda status, body: self.assertIsInstance(json.loads(body)["result"], str)),
            ("result and error", {"reply": "result_and_error"},
             lambda status, body: self.assertTrue({"result", "error"} <= set(json.loads(body)))),
            ("HTTP 500", {"http_status": 500}, lambda status, body: self.assertEqual(status, 500)),
            ("error code", {"error": {"code": -4, "message": "injected"}},
             lambda status, body: self.assertEqual((status, json.loads(body)["error"]["code"]), (200, -4))),
        ]
        for name, rule, check in cases:
            with self.subTest(name):
                self.scenario({"wallet": {"methods": {"get_height": rule}}})
                if check is None:
                    with self.assertRaises((ConnectionError, http.client.HTTPException)):
                        self.a.call_raw("get_height")
                else:
                    check(*self.a.call_raw("get_height"))
        self.scenario({"wallet": {"methods": {"get_height": {"delay_ms": 300}}}})
        started = time.monotonic()
        self.assertEqual(self.a.call("get_height")["height"], 1)
        self.assertGreaterEqual(time.monotonic() - started, 0.3)
        self.scenario({})
        self.assertEqual(self.a.call("get_height")["height"], 1)

    def test_relay_answers_another_id_or_fails_after_reaching_the_node(self):
        self.fund_a(62)
        other = "ab" * 32
        self.scenario({"wallet": {"methods": {"relay_tx": {"perform": True, "merge": {"tx_hash": other}, "times": 1}}}})
        first = self.prepare(self.a, self.address_b, COIN)
        self.assertEqual(self.a.call("relay_tx", {"hex": first["tx_metadata"]})["tx_hash"], other)
        self.assertTrue(self.daemon_tx(first["tx_hash"])["txs"][0]["in_pool"])

        self.scenario({"wallet": {"methods": {"relay_tx": {"perform": True, "error": {"code": -16, "message": "x"}}}}})
        second = self.prepare(self.a, self.address_b, COIN)
        with self.assertRaises(RpcFailure) as caught:
            self.a.call("relay_tx", {"hex": second["tx_metadata"]})
        self.assertEqual(caught.exception.code, -16)
        self.assertTrue(self.daemon_tx(second["tx_hash"])["txs"][0]["in_pool"])
        self.mine(self.daemon, 1)
        self.a.call("refresh", {"start_height": 0})
        lookup = self.a.call("get_transfer_by_txid", {"txid": second["tx_hash"]})
        self.assertEqual(lookup["transfer"]["type"], "out")


class TestFounder(PaymentCase):
    def test_genesis_output_needs_the_sweep(self):
        founder = self.start_wallet(self.daemon["rpc_port"], "founder")["client"]
        from test_walletrpc import FOUNDER_WORDS
        founder.call("restore_deterministic_wallet", {"filename": "zarn", "password": PASSWORD,
                                                      "seed": FOUNDER_WORDS, "restore_height": 0})
        self.mine(self.daemon, 58)
        founder.call("refresh", {"start_height": 0})
        self.assertEqual(founder.call("sweep_dust", {"do_not_relay": True, "get_tx_metadata": True})["tx_hash_list"], [])
        self.mine(self.daemon, 1)
        founder.call("refresh", {"start_height": 0})
        with self.assertRaises(RpcFailure) as caught:
            self.prepare(founder, self.address_b, COIN)
        self.assertEqual(caught.exception.code, -19)

        genesis = [t for t in founder.call("incoming_transfers", {"transfer_type": "available"})["transfers"]
                   if t["tx_hash"] == self.network["genesis_transaction"]][0]
        sweep = founder.call("sweep_dust", {"do_not_relay": True, "get_tx_metadata": True, "get_tx_keys": False,
                                            "get_tx_hex": False})
        self.assertEqual(sweep["tx_hash_list"], [self.network["founder_migration"]])
        self.assertEqual(sweep["spent_key_images_list"], [{"key_images": [genesis["key_image"]]}])
        self.assertEqual(sweep["amount_list"][0] + sweep["fee_list"][0], self.network["genesis_amount"])
        founder.call("relay_tx", {"hex": sweep["tx_metadata_list"][0]})
        self.mine(self.daemon, 10)

        tx = self.daemon_tx(self.network["founder_migration"])["txs"][0]
        body = json.loads(tx["as_json"])
        self.assertEqual((tx["in_pool"], tx["double_spend_seen"], tx["confirmations"], tx["block_height"]),
                         (False, False, 10, 60))
        self.assertEqual((body["version"], len(body["vout"]), len(body["vin"])), (2, 2, 1))
        self.assertEqual(body["vin"][0]["key"], {"amount": self.network["genesis_amount"], "key_offsets": [0],
                                                 "k_image": genesis["key_image"]})
        self.assertEqual(body["rct_signatures"]["txnFee"], sweep["fee_list"][0])
        spent = support.post_json(self.daemon["rpc_port"], "/is_key_image_spent", {"key_images": [genesis["key_image"]]})
        self.assertEqual((spent["status"], spent["spent_status"]), ("OK", [1]))

        founder.call("refresh", {"start_height": 0})
        outputs = founder.call("incoming_transfers", {"transfer_type": "all"})["transfers"]
        migrated = [t for t in outputs if t["tx_hash"] == self.network["founder_migration"]]
        self.assertEqual(sum(t["amount"] for t in migrated), sweep["amount_list"][0])
        self.assertTrue([t for t in outputs if t["tx_hash"] == self.network["genesis_transaction"]][0]["spent"])


class TestStaking(PaymentCase):
    daemon_args = ("--day-blocks", "1")

    def test_stake_after_activation_and_withdraw_after_the_term(self):
        self.mine(self.daemon, self.network["staking_height"] - 1, self.address_a)
        self.a.call("refresh", {"start_height": 0})
        self.assertFalse(self.a.call("zarn_stakes")["active"])
        with self.assertRaises(RpcFailure) as caught:
            self.a.call("zarn_prepare_stake", {"amount": COIN, "term_days": 10})
        self.assertEqual(caught.exception.code, -16)
        self.mine(self.daemon, 1)
        self.a.call("refresh", {"start_height": 0})
        self.assertTrue(self.a.call("zarn_stakes")["active"])
        with self.assertRaises(RpcFailure):
            self.a.call("zarn_prepare_stake", {"amount": COIN, "term_days": 45})
        stake = self.a.call("zarn_prepare_stake", {"amount": 150000000, "term_days": 10})
        self.a.call("relay_tx", {"hex": stake["tx_metadata"]})
        self.mine(self.daemon, 1)
        self.a.call("refresh", {"start_height": 0})
        positions = self.a.call("zarn_stakes")["positions"]
        self.assertEqual([(p["deposit_txid"], p["output_index"], p["principal"], p["term_days"], p["withdrawal_txid"])
                          for p in positions], [(stake["tx_hash"], 0, 150000000, 10, "")])
        with self.assertRaises(RpcFailure) as caught:
            self.a.call("zarn_prepare_withdrawal", {"deposit_txid": stake["tx_hash"], "output_index": 0})
        self.assertEqual(caught.exception.code, -16)
        self.mine(self.daemon, 9)
        self.a.call("refresh", {"start_height": 0})
        withdrawal = self.a.call("zarn_prepare_withdrawal", {"deposit_txid": stake["tx_hash"], "output_index": 0})
        self.assertEqual(withdrawal["amount"] + withdrawal["fee"], 150000000)
        self.a.call("relay_tx", {"hex": withdrawal["tx_metadata"]})
        self.mine(self.daemon, 1)
        self.a.call("refresh", {"start_height": 0})
        self.assertEqual(self.a.call("zarn_stakes")["positions"][0]["withdrawal_txid"], withdrawal["tx_hash"])

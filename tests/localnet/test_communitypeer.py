"""The operator's community peer endpoint on the HTTPS port: the peer protocol over the shared chain."""

import http.client
import json
import ssl
import urllib.parse

import support


class TestCommunityPeer(support.LocalnetCase):
    def setUp(self):
        super().setUp()
        self.daemon = self.start_daemon()
        self.path = urllib.parse.urlsplit(self.network["peers"]).path

    def request(self, method, query, payload=None):
        context = ssl.create_default_context(cafile=self.daemon["tls_file"])
        connection = http.client.HTTPSConnection("127.0.0.1", self.daemon["gateway_port"], timeout=20,
                                                 context=context)
        try:
            body = json.dumps(payload).encode() if payload is not None else None
            connection.request(method, self.path + "?" + query, body,
                               {"Content-Type": "application/json"} if body is not None else {})
            response = connection.getresponse()
            data = response.read()
            return response.status, json.loads(data) if data else None
        finally:
            connection.close()

    def test_envelope_and_chain_actions(self):
        self.mine(self.daemon, 12)
        status, tip = self.request("GET", "node=a&action=tip")
        self.assertEqual(status, 200)
        self.assertEqual((tip["network"], tip["genesis"], tip["peer_protocol"]),
                         (self.network["peer_network"], self.network["genesis"], 2))
        self.assertEqual(tip["capabilities"], ["pool", "submit"])
        self.assertEqual(tip["staking_activation_height"], self.network["staking_height"])
        _, other = self.request("GET", "node=b&action=tip")
        self.assertNotEqual(tip["peer_id"], other["peer_id"])
        self.assertEqual(tip["result"], other["result"])

        status, genesis = self.request("GET", "node=a&action=header&height=0")
        self.assertEqual((status, genesis["result"]["hash"]), (200, self.network["genesis"]))
        # The peer follows the chain in whole rounds: its tip ends the last complete one, and the blocks of
        # the open round above it are not served yet.
        height, parent = 1, self.network["genesis"]
        while True:
            status, piece = self.request("GET", f"node=a&action=round&height={height}&parent={parent}")
            if status != 200:
                break
            result = piece["result"]
            self.assertIn(len(result["blocks"]), (2, 3))
            self.assertEqual(result["next_height"], height + len(result["blocks"]))
            height, parent = result["next_height"], result["last_block"]
        self.assertEqual(status, 404)
        self.assertEqual((tip["result"]["height"] + 1, tip["result"]["hash"]), (height, parent))
        self.assertLessEqual(12, tip["result"]["height"] + 3)
        if height < 13:
            self.assertEqual(self.request("GET", f"node=a&action=header&height={height}")[0], 404)

    def test_refusals(self):
        genesis = self.network["genesis"]
        cases = [
            ("GET", "node=a&action=header&height=99", 404),
            ("GET", "node=a&action=header&height=01", 400),
            ("GET", f"node=a&action=round&height=0&parent={genesis}", 400),
            ("GET", f"node=a&action=round&height=2&parent={genesis}", 404),
            ("GET", "node=a&action=tip&action=tip", 400),
            ("GET", "node=a&action=tip&extra=1", 400),
            ("GET", "node=a&action=other", 404),
            ("POST", "node=a&action=tip", 405),
            ("GET", "node=a&action=submit", 405),
            ("GET", "node=a&action=pool&after=xyz", 400),
        ]
        for method, query, status in cases:
            with self.subTest(query=query, method=method):
                got, body = self.request(method, query, {} if method == "POST" else None)
                self.assertEqual((got, body), (status, {"error": "Request unavailable"}))

    def test_pool_pages_and_submission(self):
        status, body = self.request("POST", "node=a&action=submit", {"tx_as_hex": "00ff"})
        self.assertEqual((status, body), (422, {"error": "Request unavailable"}))
        status, body = self.request("POST", "node=a&action=submit", {"tx_as_hex": "00ff", "more": 1})
        self.assertEqual(status, 400)
        status, body = self.request("GET", "node=a&action=pool")
        self.assertEqual((status, body["result"]), (200, {"transactions": [], "next": ""}))

    def test_offline_node_and_faults(self):
        self.scenario({"peers": {"nodes": {"b": {"offline": True}},
                                 "actions": {"tip": {"http_status": 503, "times": 1}}}})
        with self.assertRaises((http.client.HTTPException, OSError)):
            self.request("GET", "node=b&action=tip")
        self.assertEqual(self.request("GET", "node=a&action=tip")[0], 503)
        self.assertEqual(self.request("GET", "node=a&action=tip")[0], 200)
        with open(self.env["ZARN_LOCALNET_LOG"]) as handle:
            logged = [json.loads(line) for line in handle]
        self.assertTrue(any(e["program"] == "peers" and e.get("node") == "b" for e in logged))

    def test_node_that_lies_about_its_height(self):
        self.mine(self.daemon, 12)
        self.scenario({"peers": {"nodes": {"b": {"claim_height": 1075}}}})
        _, honest = self.request("GET", "node=a&action=tip")
        status, lying = self.request("GET", "node=b&action=tip")
        self.assertEqual(status, 200)
        self.assertEqual((lying["result"]["height"], lying["result"]["wide_cumulative_difficulty"]), (1075, "0x434"))
        self.assertEqual(lying["result"]["hash"], honest["result"]["hash"])
        # Its chain still ends where the honest one does.
        self.assertEqual(self.request("GET", "node=b&action=header&height=1075")[0], 404)


if __name__ == "__main__":
    import unittest
    unittest.main()

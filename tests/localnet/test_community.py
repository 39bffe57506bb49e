"""The operator's community services on the HTTPS port: the ad campaign catalog and the chat."""

import http.client
import json
import ssl
import urllib.parse

import support


class TestCommunity(support.LocalnetCase):
    def setUp(self):
        super().setUp()
        self.daemon = self.start_daemon()

    def request(self, method, url, payload=None):
        context = ssl.create_default_context(cafile=self.daemon["tls_file"])
        connection = http.client.HTTPSConnection("127.0.0.1", self.daemon["gateway_port"], timeout=20,
                                                 context=context)
        try:
            body = json.dumps(payload).encode() if payload is not None else None
            connection.request(method, urllib.parse.urlsplit(url).path, body,
                               {"Content-Type": "application/json"} if body is not None else {})
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def chat(self, payload):
        status, body = self.request("POST", self.daemon["chat"], payload)
        return status, json.loads(body)

    def test_endpoints_follow_the_network_file(self):
        for key in ("ads", "chat"):
            self.assertEqual(urllib.parse.urlsplit(self.daemon[key]).path,
                             urllib.parse.urlsplit(self.network[key]).path)
        self.assertEqual(urllib.parse.urlsplit(self.network["ads"]).path, "/zarn/mainnet/ads-campaigns.json")
        self.assertEqual(urllib.parse.urlsplit(self.network["chat"]).path, "/zarn/mainnet/vozerarudo.php")

    def test_catalog_and_its_faults(self):
        status, body = self.request("GET", self.daemon["ads"])
        catalog = json.loads(body)
        self.assertEqual((status, catalog["version"]), (200, 1))
        self.assertTrue(all(c["approved"] and c["url"].startswith("https://") for c in catalog["campaigns"]))
        self.assertEqual(self.request("POST", self.daemon["ads"], {})[0], 404)

        own = {"version": 1, "campaigns": [{"id": "x"}]}
        cases = [
            ("replaced catalog", {"catalog": own}, 200, own),
            ("server error", {"paths": {"ads-campaigns.json": {"http_status": 503}}}, 503, None),
            ("padded to the byte", {"paths": {"ads-campaigns.json": {"pad_to": 24577}}}, 200, None),
            ("not JSON", {"paths": {"ads-campaigns.json": {"reply": "non_json"}}}, 200, None),
        ]
        for name, section, expected_status, expected_body in cases:
            with self.subTest(name):
                self.scenario({"ads": section})
                status, body = self.request("GET", self.daemon["ads"])
                self.assertEqual(status, expected_status)
                if expected_body is not None:
                    self.assertEqual(json.loads(body), expected_body)
                if name == "padded to the byte":
                    self.assertEqual(len(body), 24577)
                    self.assertEqual(json.loads(body)["version"], 1)

    def test_two_members_talk_in_one_room(self):
        status, rooms = self.chat({"action": "rooms"})
        self.assertEqual(status, 200)
        self.assertIn("zpovednice", rooms["rooms"])
        _, first = self.chat({"action": "join", "room": "zpovednice"})
        _, second = self.chat({"action": "join", "room": "zpovednice"})
        self.assertTrue(first["ok"] and second["ok"])
        self.assertNotEqual(first["token"], second["token"])
        self.assertNotEqual(first["nick"], second["nick"])
        self.assertEqual(self.chat({"action": "send", "token": first["token"], "text": "  Pokoj vám.  "}),
                         (200, {"ok": True}))
        _, polled = self.chat({"action": "poll", "token": second["token"], "after": 0})
        self.assertEqual(polled["online"], 2)
        [message] = polled["messages"]
        self.assertEqual((message["nick"], message["body"], message["mine"]), (first["nick"], "  Pokoj vám.  ", False))
        _, own = self.chat({"action": "poll", "token": first["token"], "after": 0})
        self.assertTrue(own["messages"][0]["mine"])
        self.assertEqual(self.chat({"action": "poll", "token": first["token"], "after": message["id"]})[1]["messages"],
                         [])
        self.assertEqual(self.chat({"action": "report", "token": second["token"], "id": message["id"]}),
                         (200, {"ok": True}))
        # Rejoining with the token keeps the session and its nickname.
        self.assertEqual(self.chat({"action": "leave", "token": second["token"]}), (200, {"ok": True}))
        _, again = self.chat({"action": "join", "room": "trziste", "token": second["token"]})
        self.assertEqual((again["token"], again["nick"], again["room"]), (second["token"], second["nick"], "trziste"))
        with open(self.env["ZARN_LOCALNET_LOG"]) as handle:
            log = [json.loads(line) for line in handle]
        chat = [entry for entry in log if entry["program"] == "chat"]
        self.assertTrue(chat and all(entry["params"].get("token") in (None, "***") for entry in chat))

    def test_refusals_are_4xx_with_json(self):
        _, member = self.chat({"action": "join", "room": "zpovednice"})
        token = member["token"]
        cases = [
            ("unknown token", {"action": "poll", "token": "nobody", "after": 0}, 401, "session_expired"),
            ("blank text", {"action": "send", "token": token, "text": "   "}, 400, "invalid_length"),
            ("long text", {"action": "send", "token": token, "text": "a" * 501}, 400, "invalid_length"),
            ("link", {"action": "send", "token": token, "text": "viz www.example.org"}, 422, "links_or_phone"),
            ("markup with a link", {"action": "send", "token": token, "text": '<img src="http://127.0.0.1:1/x">'},
             422, "links_or_phone"),
            ("phone", {"action": "send", "token": token, "text": "volej +420 777 123 456"}, 422, "links_or_phone"),
            ("unknown room", {"action": "join", "room": "nowhere"}, 404, "unknown_room"),
            ("unknown message", {"action": "report", "token": token, "id": 999}, 404, "unknown_message"),
        ]
        for name, payload, status, code in cases:
            with self.subTest(name):
                self.assertEqual(self.chat(payload), (status, {"ok": False, "error": code}))
        for _ in range(5):
            self.assertEqual(self.chat({"action": "send", "token": token, "text": "amen"})[0], 200)
        self.assertEqual(self.chat({"action": "send", "token": token, "text": "amen"}),
                         (429, {"ok": False, "error": "rate_limited"}))
        self.chat({"action": "leave", "token": token})
        self.assertEqual(self.chat({"action": "poll", "token": token, "after": 0}),
                         (409, {"ok": False, "error": "not_in_room"}))

    def test_faults_from_the_scenario(self):
        _, member = self.chat({"action": "join", "room": "zpovednice"})
        self.scenario({"chat": {"actions": {
            "poll": {"times": 1, "http_status": 401, "replace": {"ok": False, "error": "session_expired"}},
            "send": {"http_status": 502}}}})
        self.assertEqual(self.chat({"action": "poll", "token": member["token"], "after": 0}),
                         (401, {"ok": False, "error": "session_expired"}))
        self.assertTrue(self.chat({"action": "poll", "token": member["token"], "after": 0})[1]["ok"])
        self.assertEqual(self.chat({"action": "send", "token": member["token"], "text": "amen"})[0], 502)

"""The operator's community services on the HTTPS port: the ad campaign catalog and the global chat.

Both answer on the paths of the network file's "ads" and "chat" URLs. Test control comes from the scenario
file (see scenario.py):

    {"ads":  {"catalog": {...}, "paths": {"ads-campaigns.json": RULE}},
     "chat": {"actions": {"poll": RULE, "send": RULE, ...}}}

"catalog" replaces the built-in catalog. "chat": {"next_message_id": N} gives the next message sent the id N, once
for each N, as a service whose counter leapt would; the ids after it go on from the counter as before. RULE is the scenario's rule; here "http_status" keeps a "replace"d
body (a 4xx answer with JSON), and "pad_to" pads the JSON body with spaces to that many bytes.
"""

import json
import re
import secrets
import threading
import time

from . import reqlog
from .httpcommon import CUT_SHORT, dripped, dumps

# Far in the future, so the built-in campaigns never expire during a test run.
_NEVER = 4102444800

DEFAULT_CATALOG = {
    "version": 1,
    "campaigns": [
        {"id": "svice-poutnika", "title": "Svíce poutníka", "text": "Ruční svíce z včelího vosku pro dlouhé noci "
         "u těžby.", "reward": "0.5", "url": "https://127.0.0.1/zarn/ads/svice", "approved": True,
         "expires": _NEVER},
        {"id": "kronika-bloku", "title": "Kronika bloků", "text": "Tištěná kronika prvních tisíc bloků ZARN.",
         "reward": "0.25", "url": "https://127.0.0.1/zarn/ads/kronika", "approved": True, "expires": _NEVER},
        {"id": "pekarna-u-oltare", "title": "Pekárna U Oltáře", "text": "Chléb pro Prahu a okolí.",
         "reward": "1", "country": "CZ", "region": "Praha", "url": "https://127.0.0.1/zarn/ads/pekarna",
         "approved": True, "expires": _NEVER},
    ],
}


def answer(rule, compute):
    """(HTTP status, body bytes) of `compute` under an injected fault; None drops the connection.

    `compute` returns (status, reply object).
    """
    rule = rule or {}
    delay = rule.get("delay_ms")
    if isinstance(delay, (int, float)) and delay > 0:
        time.sleep(delay / 1000.0)
    short_circuit = not rule.get("perform") and any(k in rule for k in ("drop", "http_status", "reply", "replace"))
    status, value = 200, None
    if not short_circuit:
        status, value = compute()
    if rule.get("drop"):
        return None
    shape = rule.get("reply")
    if shape == "cut_short":
        return CUT_SHORT
    if shape == "non_json":
        return rule.get("http_status", 200), b"<html>this is not JSON</html>"
    if shape == "empty":
        return rule.get("http_status", 200), b""
    if isinstance(rule.get("replace"), dict):
        value = dict(rule["replace"])
    if isinstance(rule.get("merge"), dict) and isinstance(value, dict):
        value = dict(value)
        value.update(rule["merge"])
    if isinstance(rule.get("http_status"), int):
        status = rule["http_status"]
        if value is None:
            value = {"error": "injected HTTP status"}
    body = dumps(value)
    pad = rule.get("pad_to")
    if isinstance(pad, int) and pad > len(body):
        body += b" " * (pad - len(body))
    return dripped(rule, (status, body))


class AdsCatalog:
    def __init__(self, scenario, program="ads"):
        self.scenario = scenario
        self.program = program

    def handle(self, command, path, body):
        if command != "GET":
            return 404, b""
        reqlog.log(self.program, path=path)
        section = self.scenario.section(self.program)
        name = path.rsplit("/", 1)[-1]
        rule = self.scenario.rule(self.program, "paths", name)

        def compute():
            catalog = section.get("catalog")
            return 200, catalog if catalog is not None else DEFAULT_CATALOG

        return answer(rule, compute)


ROOMS = {"modlitebna": "Modlitebna", "trziste": "Tržiště", "zpovednice": "Zpovědnice"}
NICKS = ("Kajícník", "Poutník", "Novic", "Mnich", "Písař", "Zvoník")
TEXT_LIMIT = 500
# The newest messages a poll returns, and the messages a room keeps.
POLL_LIMIT = 200
ROOM_LIMIT = 1000
SESSION_IDLE = 600
ONLINE_WINDOW = 30
RATE_COUNT, RATE_SECONDS = 5, 10
_LINK = re.compile(r"(?i)(?:\b[a-z][a-z0-9+.-]*://|\bwww\.|\b[a-z0-9-]+\.(?:cz|sk|com|net|org|eu|de|io|info)\b)")
_PHONE = re.compile(r"\+?\d(?:[ \-]?\d){8,}")


class ChatError(Exception):
    def __init__(self, status, code):
        super().__init__(code)
        self.status = status
        self.code = code


class ChatService:
    """Rooms, sessions and messages, kept in memory for the life of the process."""

    def __init__(self, scenario, program="chat"):
        self.scenario = scenario
        self.program = program
        self.lock = threading.Lock()
        self.sessions = {}
        self.messages = {code: [] for code in ROOMS}
        self.reports = {}
        self.next_id = 1
        self.leaps_taken = set()
        self.joined = 0

    def handle(self, command, path, body):
        if command != "POST":
            return 404, b""
        try:
            request = json.loads(body.decode("utf-8"))
        except (ValueError, UnicodeDecodeError):
            request = None
        action = request.get("action") if isinstance(request, dict) else None
        logged = {key: ("***" if key == "token" else value) for key, value in request.items()} \
            if isinstance(request, dict) else {}
        reqlog.log(self.program, path=path, method=action if isinstance(action, str) else None, params=logged)
        rule = self.scenario.rule(self.program, "actions", action) if isinstance(action, str) else None

        def compute():
            if not isinstance(request, dict):
                return 400, {"ok": False, "error": "bad_request"}
            try:
                with self.lock:
                    return 200, self.act(action, request)
            except ChatError as error:
                return error.status, {"ok": False, "error": error.code}

        return answer(rule, compute)

    def session(self, request, need_room=True):
        token = request.get("token")
        now = time.time()
        for stale in [t for t, s in self.sessions.items() if now - s["seen"] > SESSION_IDLE]:
            del self.sessions[stale]
        found = self.sessions.get(token) if isinstance(token, str) else None
        if found is None:
            raise ChatError(401, "session_expired")
        found["seen"] = now
        if need_room and found["room"] is None:
            raise ChatError(409, "not_in_room")
        return token, found

    def act(self, action, request):
        if action == "rooms":
            return {"ok": True, "rooms": dict(sorted(ROOMS.items()))}
        if action == "join":
            room = request.get("room")
            if not isinstance(room, str) or room not in ROOMS:
                raise ChatError(404, "unknown_room")
            token = request.get("token")
            found = self.sessions.get(token) if isinstance(token, str) else None
            if found is None:
                token = secrets.token_urlsafe(24)
                self.joined += 1
                found = {"nick": f"{NICKS[(self.joined - 1) % len(NICKS)]} {self.joined}", "sent": []}
                self.sessions[token] = found
            found["room"] = room
            found["seen"] = time.time()
            return {"ok": True, "token": token, "nick": found["nick"], "room": room}
        if action == "poll":
            token, found = self.session(request)
            after = request.get("after")
            after = after if isinstance(after, int) and not isinstance(after, bool) else 0
            newer = [m for m in self.messages[found["room"]] if m["id"] > after][-POLL_LIMIT:]
            now = time.time()
            online = sum(1 for s in self.sessions.values()
                         if s["room"] == found["room"] and now - s["seen"] <= ONLINE_WINDOW)
            return {"ok": True, "online": online,
                    "messages": [{"id": m["id"], "nick": m["nick"], "body": m["body"], "time": m["time"],
                                  "mine": m["token"] == token} for m in newer]}
        if action == "send":
            token, found = self.session(request)
            text = request.get("text")
            if not isinstance(text, str) or not 1 <= len(text.strip()) <= TEXT_LIMIT:
                raise ChatError(400, "invalid_length")
            if _LINK.search(text) or _PHONE.search(text):
                raise ChatError(422, "links_or_phone")
            now = time.time()
            found["sent"] = [t for t in found["sent"] if now - t < RATE_SECONDS]
            if len(found["sent"]) >= RATE_COUNT:
                raise ChatError(429, "rate_limited")
            found["sent"].append(now)
            room = self.messages[found["room"]]
            leap = self.scenario.section(self.program).get("next_message_id")
            message_id = self.next_id
            if isinstance(leap, int) and not isinstance(leap, bool) and leap not in self.leaps_taken:
                self.leaps_taken.add(leap)
                message_id = leap
            room.append({"id": message_id, "nick": found["nick"], "body": text, "time": int(now), "token": token})
            del room[:-ROOM_LIMIT]
            self.next_id += 1
            return {"ok": True}
        if action == "report":
            token, found = self.session(request)
            message_id = request.get("id")
            if not any(m["id"] == message_id for m in self.messages[found["room"]]) or isinstance(message_id, bool):
                raise ChatError(404, "unknown_message")
            self.reports.setdefault(message_id, set()).add(token)
            return {"ok": True}
        if action == "leave":
            _, found = self.session(request)
            found["room"] = None
            return {"ok": True}
        raise ChatError(400, "unknown_action")

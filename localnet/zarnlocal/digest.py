"""HTTP Digest authentication as the wallet RPC program of the protocol family does it.

Each 401 offers two challenges, MD5 and MD5-sess, both with qop "auth". A nonce belongs to the connection
that received it: a request on another connection, a replayed or decreasing nonce count, or any mismatch
gets a fresh 401 (with stale=true when only the nonce was foreign, so a client may retry silently).

A test scenario can switch the replay protection off (`accept_replay` of `check`): any nonce this server
issued is then accepted on any connection, with any nonce count, so only the client keeps a request from
being carried out twice.
"""

import hashlib
import hmac
import re
import secrets

REALM = "zarn-wallet-rpc"
_PAIR = re.compile(r'\s*([A-Za-z0-9_-]+)\s*=\s*(?:"((?:[^"\\]|\\.)*)"|([^\s,]*))\s*(?:,|$)')


def _md5(text):
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def parse(header):
    if not header or not header[:7].lower() == "digest ":
        return None
    fields = {}
    rest = header[7:]
    position = 0
    while position < len(rest):
        match = _PAIR.match(rest, position)
        if not match or match.end() == position:
            return None
        value = match.group(2) if match.group(2) is not None else match.group(3)
        fields[match.group(1).lower()] = value.replace('\\"', '"') if value is not None else ""
        position = match.end()
    return fields


class Connection:
    """The Digest state of one TCP connection; `issued` (shared by the server's connections) collects every
    nonce handed out, for the replaying scenario."""

    def __init__(self, issued=None):
        self.nonce = None
        self.last_count = 0
        self.issued = issued if issued is not None else set()

    def challenges(self, stale=False):
        self.nonce = secrets.token_hex(16)
        self.issued.add(self.nonce)
        self.last_count = 0
        flag = "true" if stale else "false"
        return [f'Digest qop="auth",algorithm={algorithm},realm="{REALM}",nonce="{self.nonce}",stale={flag}'
                for algorithm in ("MD5", "MD5-sess")]

    def check(self, header, method, uri, user, password, accept_replay=False):
        """'ok', 'stale' (foreign nonce) or 'bad'."""
        fields = parse(header)
        if fields is None:
            return "bad"
        algorithm = fields.get("algorithm", "MD5")
        needed = ("username", "realm", "nonce", "uri", "response", "qop", "nc", "cnonce")
        if any(name not in fields for name in needed) or fields["qop"] != "auth" \
                or algorithm.upper() not in ("MD5", "MD5-SESS"):
            return "bad"
        replayed = accept_replay and fields["nonce"] in self.issued
        if replayed:
            self.nonce = fields["nonce"]
        elif self.nonce is None or not hmac.compare_digest(fields["nonce"], self.nonce):
            return "stale"
        try:
            count = int(fields["nc"], 16)
        except ValueError:
            return "bad"
        if (count <= self.last_count and not replayed) or fields["uri"] != uri or fields["realm"] != REALM \
                or not hmac.compare_digest(fields["username"], user):
            return "bad"
        ha1 = _md5(f"{user}:{REALM}:{password}")
        if algorithm.upper() == "MD5-SESS":
            ha1 = _md5(f"{ha1}:{self.nonce}:{fields['cnonce']}")
        ha2 = _md5(f"{method}:{uri}")
        expected = _md5(f"{ha1}:{self.nonce}:{fields['nc']}:{fields['cnonce']}:auth:{ha2}")
        if not hmac.compare_digest(expected, fields["response"].lower()):
            return "bad"
        self.last_count = max(self.last_count, count)
        return "ok"


def client_header(challenge, method, uri, user, password, count, algorithm="MD5"):
    """The Authorization header a client sends for a challenge's fields (used by the tests)."""
    fields = parse(challenge)
    cnonce = secrets.token_hex(8)
    nc = f"{count:08x}"
    ha1 = _md5(f"{user}:{fields['realm']}:{password}")
    if algorithm == "MD5-sess":
        ha1 = _md5(f"{ha1}:{fields['nonce']}:{cnonce}")
    ha2 = _md5(f"{method}:{uri}")
    response = _md5(f"{ha1}:{fields['nonce']}:{nc}:{cnonce}:auth:{ha2}")
    return (f'Digest username="{user}", realm="{fields["realm"]}", nonce="{fields["nonce"]}", uri="{uri}", '
            f'algorithm={algorithm}, response="{response}", qop=auth, nc={nc}, cnonce="{cnonce}"')

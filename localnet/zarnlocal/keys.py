"""Recovery words, wallet keys and addresses of the stand-in wallet.

A wallet is one 32-byte seed. Its 25 recovery words carry the seed (24 words of 11 bits: 256 seed bits and
8 check bits) and one more check word. The spend and view keys are scalars hashed from the seed; an
address is base58 of a tag byte, the public spend key, the public view key (an integrated address adds an
8-byte payment id) and a 4-byte check. The tag byte is chosen so that the text begins with the network's
address prefix character; standard addresses, subaddresses and integrated addresses get different tags.
"""

import hashlib

from . import base58, ed25519

WORD_COUNT = 25
STANDARD_LENGTH = 95
INTEGRATED_LENGTH = 106


def _make_word_list():
    consonants = "bdfghjklmnprstvz"
    vowels = "aeiou"
    words = [a + b + c + d for a in consonants for b in vowels for c in consonants for d in vowels]
    words.sort(key=lambda w: hashlib.sha256(b"zarn-localnet-words/" + w.encode()).digest())
    return sorted(words[:2048])


WORDS = _make_word_list()
_WORD_INDEX = {w: i for i, w in enumerate(WORDS)}


def seed_to_words(seed):
    if len(seed) != 32:
        raise ValueError("a seed has 32 bytes")
    bits = int.from_bytes(seed + hashlib.sha256(seed).digest()[:1], "big")
    words = []
    for position in range(24):
        shift = (23 - position) * 11
        words.append(WORDS[(bits >> shift) & 0x7FF])
    check = int.from_bytes(hashlib.sha256(b"zarn-localnet-check" + seed).digest()[:2], "big") & 0x7FF
    words.append(WORDS[check])
    return " ".join(words)


def words_to_seed(text):
    """The seed of 25 recovery words, or None when a word is unknown or a check fails."""
    words = text.lower().split()
    if len(words) != WORD_COUNT:
        return None
    indices = [_WORD_INDEX.get(w) for w in words]
    if any(i is None for i in indices):
        return None
    bits = 0
    for index in indices[:24]:
        bits = (bits << 11) | index
    data = bits.to_bytes(33, "big")
    seed = data[:32]
    if data[32:] != hashlib.sha256(seed).digest()[:1]:
        return None
    check = int.from_bytes(hashlib.sha256(b"zarn-localnet-check" + seed).digest()[:2], "big") & 0x7FF
    if indices[24] != check:
        return None
    return seed


def _tags(prefix):
    tags = []
    for byte in range(256):
        low = base58.encode(bytes([byte]) + b"\x00" * 7)
        high = base58.encode(bytes([byte]) + b"\xff" * 7)
        if low[0] == prefix and high[0] == prefix:
            tags.append(byte)
    if len(tags) < 3:
        raise ValueError(f"no address tags give the prefix {prefix!r}")
    return {"standard": tags[0], "subaddress": tags[1], "integrated": tags[2]}


_TAG_CACHE = {}


def tags(prefix):
    if prefix not in _TAG_CACHE:
        _TAG_CACHE[prefix] = _tags(prefix)
    return _TAG_CACHE[prefix]


def _check(body):
    return hashlib.sha256(b"zarn-localnet-address" + body).digest()[:4]


def encode_address(prefix, kind, spend, view, payment_id=None):
    body = bytes([tags(prefix)[kind]]) + spend + view + (payment_id or b"")
    return base58.encode(body + _check(body))


def parse_address(prefix, text):
    """{'kind', 'spend', 'view', 'payment_id'} of a valid address of this network, else None."""
    if not isinstance(text, str) or len(text) not in (STANDARD_LENGTH, INTEGRATED_LENGTH):
        return None
    data = base58.decode(text)
    if data is None or len(data) not in (69, 77):
        return None
    body, check = data[:-4], data[-4:]
    if _check(body) != check:
        return None
    kinds = {v: k for k, v in tags(prefix).items()}
    kind = kinds.get(body[0])
    if kind is None or (kind == "integrated") != (len(body) == 73):
        return None
    spend, view = body[1:33], body[33:65]
    if ed25519.decode(spend) is None or ed25519.decode(view) is None:
        return None
    return {"kind": kind, "spend": spend, "view": view, "payment_id": body[65:] if kind == "integrated" else None}


class WalletKeys:
    """The keys of one seed. Subaddress keys are made on demand."""

    def __init__(self, seed, prefix):
        self.seed = seed
        self.prefix = prefix
        self.spend_secret = ed25519.hash_scalar(b"zarn-localnet-spend", seed)
        self.view_secret = ed25519.hash_scalar(b"zarn-localnet-view", ed25519.scalar_bytes(self.spend_secret))
        self.spend_public = ed25519.public_key(self.spend_secret)
        self.view_public = ed25519.public_key(self.view_secret)
        self.address = encode_address(prefix, "standard", self.spend_public, self.view_public)
        self._subaddresses = {0: (self.spend_public, self.view_public)}

    def words(self):
        return seed_to_words(self.seed)

    def subaddress_keys(self, minor):
        if minor not in self._subaddresses:
            m = ed25519.hash_scalar(b"zarn-localnet-subaddress", ed25519.scalar_bytes(self.view_secret),
                                    minor.to_bytes(4, "little"))
            point = ed25519.add(ed25519.decode(self.spend_public), ed25519.base_multiply(m))
            spend = ed25519.encode(point)
            view = ed25519.encode(ed25519.multiply(self.view_secret, point))
            self._subaddresses[minor] = (spend, view)
        return self._subaddresses[minor]

    def subaddress(self, minor):
        if minor == 0:
            return self.address
        spend, view = self.subaddress_keys(minor)
        return encode_address(self.prefix, "subaddress", spend, view)

    def key_image(self, output_key):
        return hashlib.sha256(b"zarn-localnet-key-image" + ed25519.scalar_bytes(self.spend_secret)
                              + bytes.fromhex(output_key)).hexdigest()


def output_key(tx_public, spend, view, index):
    """The tag that marks output `index` of a transaction with key `tx_public` as paid to (spend, view)."""
    return hashlib.sha256(b"zarn-localnet-output" + tx_public + view + spend + index.to_bytes(4, "little")).hexdigest()


def _message_hash(address, mode, data):
    return hashlib.sha256(b"zarn-localnet-message/2" + address.encode() + bytes([mode]) + data).digest()


def sign_message(keys, data, signature_type):
    if signature_type == "view":
        secret, public, mode = keys.view_secret, keys.view_public, 1
    else:
        secret, public, mode = keys.spend_secret, keys.spend_public, 0
    return "SigV2" + base58.encode(ed25519.sign(secret, public, _message_hash(keys.address, mode, data)))


def verify_message(parsed, address, data, signature):
    """'spend', 'view' or None for a signature of `data` by the standard address `address`."""
    if not isinstance(signature, str) or not signature.startswith("SigV2"):
        return None
    raw = base58.decode(signature[5:])
    if raw is None or len(raw) != 64:
        return None
    if ed25519.verify(parsed["spend"], _message_hash(address, 0, data), raw):
        return "spend"
    if ed25519.verify(parsed["view"], _message_hash(address, 1, data), raw):
        return "view"
    return None

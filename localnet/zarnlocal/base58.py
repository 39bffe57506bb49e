"""Block-wise base58 (8 bytes to 11 characters), the address text form of the protocol family."""

ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"
_INDEX = {c: i for i, c in enumerate(ALPHABET)}
_ENCODED_SIZES = [0, 2, 3, 5, 6, 7, 9, 10, 11]


def _encode_block(block):
    value = int.from_bytes(block, "big")
    size = _ENCODED_SIZES[len(block)]
    chars = []
    for _ in range(size):
        value, digit = divmod(value, 58)
        chars.append(ALPHABET[digit])
    return "".join(reversed(chars))


def encode(data):
    return "".join(_encode_block(data[i:i + 8]) for i in range(0, len(data), 8))


def decode(text):
    """Bytes of a base58 text, or None when it is not a valid encoding."""
    out = bytearray()
    for start in range(0, len(text), 11):
        chunk = text[start:start + 11]
        if len(chunk) not in _ENCODED_SIZES:
            return None
        size = _ENCODED_SIZES.index(len(chunk))
        value = 0
        for c in chunk:
            digit = _INDEX.get(c)
            if digit is None:
                return None
            value = value * 58 + digit
        if value >= 1 << (8 * size):
            return None
        out += value.to_bytes(size, "big")
    return bytes(out)

"""Edwards25519 arithmetic and Schnorr signatures, enough for the stand-in wallet's keys.

Pure Python and slow (a few milliseconds per scalar multiplication), so the simulated chain uses it only
where a public key really has to verify something: addresses, message signatures and transaction proofs.
"""

import hashlib

P = 2**255 - 19
L = 2**252 + 27742317777372353535851937790883648493
D = (-121665 * pow(121666, P - 2, P)) % P
SQRT_M1 = pow(2, (P - 1) // 4, P)


def _inv(x):
    return pow(x, P - 2, P)


def _recover_x(y, sign):
    if y >= P:
        return None
    x2 = (y * y - 1) * _inv(D * y * y + 1) % P
    if x2 == 0:
        return None if sign else 0
    x = pow(x2, (P + 3) // 8, P)
    if (x * x - x2) % P != 0:
        x = x * SQRT_M1 % P
    if (x * x - x2) % P != 0:
        return None
    if (x & 1) != sign:
        x = P - x
    return x


_BY = 4 * _inv(5) % P
_BX = _recover_x(_BY, 0)
BASE = (_BX, _BY, 1, _BX * _BY % P)
IDENTITY = (0, 1, 1, 0)


def add(p, q):
    x1, y1, z1, t1 = p
    x2, y2, z2, t2 = q
    a = (y1 - x1) * (y2 - x2) % P
    b = (y1 + x1) * (y2 + x2) % P
    c = 2 * t1 * t2 * D % P
    dd = 2 * z1 * z2 % P
    e, f, g, h = b - a, dd - c, dd + c, b + a
    return (e * f % P, g * h % P, f * g % P, e * h % P)


def double(p):
    x1, y1, z1, _ = p
    a = x1 * x1 % P
    b = y1 * y1 % P
    c = 2 * z1 * z1 % P
    h = a + b
    e = h - (x1 + y1) * (x1 + y1)
    g = a - b
    f = c + g
    return (e * f % P, g * h % P, f * g % P, e * h % P)


def multiply(scalar, point):
    result = IDENTITY
    addend = point
    while scalar > 0:
        if scalar & 1:
            result = add(result, addend)
        addend = double(addend)
        scalar >>= 1
    return result


_BASE_POWERS = []


def base_multiply(scalar):
    if not _BASE_POWERS:
        point = BASE
        for _ in range(253):
            _BASE_POWERS.append(point)
            point = double(point)
    scalar %= L
    result = IDENTITY
    index = 0
    while scalar > 0:
        if scalar & 1:
            result = add(result, _BASE_POWERS[index])
        scalar >>= 1
        index += 1
    return result


def encode(point):
    x, y, z, _ = point
    zi = _inv(z)
    x = x * zi % P
    y = y * zi % P
    return int.to_bytes(y | ((x & 1) << 255), 32, "little")


def decode(data):
    if len(data) != 32:
        return None
    value = int.from_bytes(data, "little")
    sign = value >> 255
    y = value & ((1 << 255) - 1)
    x = _recover_x(y, sign)
    if x is None:
        return None
    return (x, y, 1, x * y % P)


def hash_scalar(*parts):
    digest = hashlib.sha512(b"".join(parts)).digest()
    return int.from_bytes(digest, "little") % L


def scalar_bytes(scalar):
    return int.to_bytes(scalar % L, 32, "little")


def public_key(secret):
    return encode(base_multiply(secret))


def sign(secret, public, message):
    nonce = hash_scalar(b"zarn-localnet-nonce", scalar_bytes(secret), message)
    r = encode(base_multiply(nonce))
    challenge = hash_scalar(r, public, message)
    s = (nonce + challenge * secret) % L
    return r + scalar_bytes(s)


def verify(public, message, signature):
    if len(signature) != 64 or len(public) != 32:
        return False
    a = decode(public)
    r = decode(signature[:32])
    if a is None or r is None:
        return False
    s = int.from_bytes(signature[32:], "little")
    if s >= L:
        return False
    challenge = hash_scalar(signature[:32], public, message)
    left = base_multiply(s)
    right = add(r, multiply(challenge, a))
    return encode(left) == encode(right)

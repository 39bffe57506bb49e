"""Crash-safe owner-only files and the sealing of wallet secrets.

A file is written to a temporary file in the same directory, flushed to disk and renamed over the old one,
so a crash leaves either the old or the new content. Sealed data is SHAKE-256 keystream encryption with an
HMAC-SHA-256 tag: enough to keep seeds and wallet data off the disk in the clear without outside libraries.
"""

import hashlib
import hmac
import os
import tempfile


class SealError(Exception):
    pass


def atomic_write(path, data, mode=0o600):
    directory = os.path.dirname(os.path.abspath(path))
    fd, temp = tempfile.mkstemp(prefix="." + os.path.basename(path) + ".", suffix=".tmp", dir=directory)
    try:
        os.fchmod(fd, mode)
        with os.fdopen(fd, "wb") as handle:
            handle.write(data)
            handle.flush()
            os.fsync(handle.fileno())
        os.replace(temp, path)
    except BaseException:
        try:
            os.unlink(temp)
        except OSError:
            pass
        raise
    dir_fd = os.open(directory, os.O_RDONLY)
    try:
        os.fsync(dir_fd)
    finally:
        os.close(dir_fd)


def read_limited(path, limit):
    with open(path, "rb") as handle:
        data = handle.read(limit + 1)
    if len(data) > limit:
        raise OSError(f"{path} is larger than {limit} bytes")
    return data


def _subkeys(key):
    return hashlib.sha256(b"zarn-localnet-enc" + key).digest(), hashlib.sha256(b"zarn-localnet-mac" + key).digest()


def seal(key, plaintext):
    enc, mac = _subkeys(key)
    nonce = os.urandom(16)
    stream = hashlib.shake_256(enc + nonce).digest(len(plaintext)) if plaintext else b""
    cipher = _xor(plaintext, stream)
    tag = hmac.new(mac, nonce + cipher, hashlib.sha256).digest()
    return nonce + cipher + tag


def unseal(key, sealed):
    if len(sealed) < 48:
        raise SealError("sealed data too short")
    enc, mac = _subkeys(key)
    nonce, cipher, tag = sealed[:16], sealed[16:-32], sealed[-32:]
    if not hmac.compare_digest(tag, hmac.new(mac, nonce + cipher, hashlib.sha256).digest()):
        raise SealError("sealed data does not match its key")
    stream = hashlib.shake_256(enc + nonce).digest(len(cipher)) if cipher else b""
    return _xor(cipher, stream)


def _xor(a, b):
    return (int.from_bytes(a, "little") ^ int.from_bytes(b, "little")).to_bytes(len(a), "little")


def password_key(password, salt, iterations):
    return hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, iterations, 32)

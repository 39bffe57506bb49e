"""Node releases of the local network: the publisher key, the release archive holding `ridor`, the manifest.

The localnet build makes its own Ed25519 release key (`keygen`: a random 32-byte seed, kept as hex in a
file of the build tree, mode 0600) and builds its public key into the wallet; the release host signs a fresh
manifest with it at every start. The archive is the layout the wallet's node host expects: one top
directory `ZARN-Node-<version>/` holding `bin/ridor` (a launcher with the version and the network file
baked in) and `lib/zarnlocal/` (the stand-in's code).

Hostile archives (absolute names, `..`, links, devices, too many entries, no executable, and a signed
archive of 2 MB that expands to 2 GiB of zeros) are made here too, for the node host's tests; they are never
served by default.
"""

import base64
import gzip
import hashlib
import io
import json
import os
import secrets
import sys
import tarfile
import time

from . import ed25519, storage

PLATFORM = "linux-x86_64"
SCHEMA = "zarn-node-updates-v1"
HOSTILE = ("absolute", "dotdot", "symlink", "hardlink", "device", "many", "no_binary", "two_tops", "backslash",
           "bomb")
# The "bomb" member: zeros far beyond the node host's 512 MiB limit, compressed about a thousandfold.
BOMB_BYTES = 2 * 1024 ** 3
PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))


def archive_name(version):
    return f"ZARN-Node-{version}-{PLATFORM}.tar.gz"


def read_seed(path):
    with open(path, "rb") as handle:
        seed = bytes.fromhex(handle.read(200).decode("ascii").strip())
    if len(seed) != 32:
        raise ValueError(f"{path} does not hold a 32-byte seed in hex")
    return seed


def _scalar(seed):
    digest = bytearray(hashlib.sha512(seed).digest()[:32])
    digest[0] &= 248
    digest[31] &= 127
    digest[31] |= 64
    return int.from_bytes(bytes(digest), "little")


def public_key(seed):
    """The standard Ed25519 public key of a 32-byte seed (as libsodium derives it)."""
    return ed25519.public_key(_scalar(seed))


def keygen(path):
    """The public key (hex) of the seed in `path`, made first when the file is missing."""
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        storage.atomic_write(path, secrets.token_bytes(32).hex().encode() + b"\n", 0o600)
    return public_key(read_seed(path)).hex()


def sign(seed, message):
    return ed25519.sign(_scalar(seed), public_key(seed), message)


def interpreter_line():
    """The launcher's first line: this interpreter itself, without the site packages the stand-in never uses.

    The node host runs `bin/ridor --version` before every start; through `/usr/bin/env python3` a version
    manager's shim, and the site hooks of the interpreter, cost more than the stand-in's own work."""
    executable = sys.executable
    if not executable or any(c.isspace() for c in executable) or len(executable) > 120:
        return "#!/usr/bin/env python3\n"
    return f"#!{executable} -S\n"


def launcher(version, network_file):
    """bin/ridor of a release: runs the stand-in from lib/ with its version (and the network file) baked in."""
    return (
        interpreter_line() +
        "\"\"\"ZARN node daemon of the local network (the ridor stand-in), release " + version + ".\"\"\"\n"
        "import os\nimport sys\n\n"
        "ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))\n"
        "sys.path.insert(0, os.path.join(ROOT, \"lib\"))\n"
        f"os.environ[\"ZARN_RIDOR_BAKED_VERSION\"] = {version!r}\n"
        f"os.environ.setdefault(\"ZARN_LOCALNET_NETWORK\", {network_file!r})\n"
        "from zarnlocal import ridor_main  # noqa: E402\n\n"
        "sys.exit(ridor_main.main())\n").encode("utf-8")


def _add(tar, name, data=b"", mode=0o644, kind=tarfile.REGTYPE, link=""):
    info = tarfile.TarInfo(name)
    info.mode = mode
    info.type = kind
    info.linkname = link
    info.mtime = 0
    if kind == tarfile.REGTYPE:
        info.size = len(data)
        tar.addfile(info, io.BytesIO(data))
    else:
        tar.addfile(info)


def _add_zeros(tar, packed, name, size):
    """A member of `size` zero bytes, fed to the gzip stream in 1 MiB pieces."""
    info = tarfile.TarInfo(name)
    info.mode = 0o644
    info.mtime = 0
    info.size = size
    tar.addfile(info)  # the header only: no file object, no data
    chunk = bytes(1 << 20)
    left = size
    while left:
        piece = min(left, len(chunk))
        packed.write(chunk[:piece] if piece < len(chunk) else chunk)
        left -= piece
    padding = (-size) % tarfile.BLOCKSIZE
    packed.write(bytes(padding))
    tar.offset += size + padding


def make_archive(path, version, network_file, hostile=None, padding=0):
    """Writes the release archive; returns {"file", "bytes", "sha256", "binary_sha256", "version"}.

    `padding` adds a file of that many random bytes (for the install benchmark)."""
    top = f"ZARN-Node-{version}"
    binary = launcher(version, network_file)
    with gzip.GzipFile(path, "wb", compresslevel=9, mtime=0) as packed, \
            tarfile.open(fileobj=packed, mode="w", format=tarfile.GNU_FORMAT) as tar:
        _add(tar, top + "/", kind=tarfile.DIRTYPE, mode=0o755)
        _add(tar, top + "/bin/", kind=tarfile.DIRTYPE, mode=0o755)
        if hostile != "no_binary":
            _add(tar, top + "/bin/ridor", binary, 0o755)
        _add(tar, top + "/lib/", kind=tarfile.DIRTYPE, mode=0o755)
        _add(tar, top + "/lib/zarnlocal/", kind=tarfile.DIRTYPE, mode=0o755)
        for name in sorted(os.listdir(PACKAGE_DIR)):
            if name.endswith(".py"):
                with open(os.path.join(PACKAGE_DIR, name), "rb") as handle:
                    _add(tar, f"{top}/lib/zarnlocal/{name}", handle.read())
        if padding:
            _add(tar, top + "/lib/padding.bin", secrets.token_bytes(padding))
        if hostile == "absolute":
            _add(tar, "/tmp/zarn-node-escape", b"x")
        elif hostile == "dotdot":
            _add(tar, top + "/../zarn-node-escape", b"x")
        elif hostile == "symlink":
            _add(tar, top + "/lib/escape", kind=tarfile.SYMTYPE, link="/etc/passwd")
        elif hostile == "hardlink":
            _add(tar, top + "/lib/again", kind=tarfile.LNKTYPE, link=top + "/bin/ridor")
        elif hostile == "device":
            _add(tar, top + "/lib/null", kind=tarfile.CHRTYPE)
        elif hostile == "many":
            for index in range(4097):
                _add(tar, f"{top}/lib/many-{index}", b"")
        elif hostile == "two_tops":
            _add(tar, "Other-Top/file", b"x")
        elif hostile == "backslash":
            _add(tar, top + "/lib/a\\b", b"x")
        elif hostile == "bomb":
            # Written past tarfile, straight into the compressor: the 2 GiB are never held or stored.
            _add_zeros(tar, packed, top + "/lib/zeros.bin", BOMB_BYTES)
    with open(path, "rb") as handle:
        data = handle.read()
    return {"file": os.path.abspath(path), "bytes": len(data), "sha256": hashlib.sha256(data).hexdigest(),
            "binary_sha256": hashlib.sha256(binary).hexdigest(), "version": version}


def manifest(seed, network, release, serial=2, published=None, expires=None, **overrides):
    """The signed envelope (bytes) for one release made by `make_archive`."""
    published = int(time.time()) - 60 if published is None else published
    expires = published + 30 * 86400 if expires is None else expires
    asset = {"version": release["version"], "filename": archive_name(release["version"]),
             "bytes": release["bytes"], "sha256": release["sha256"], "binary_sha256": release["binary_sha256"]}
    inner = {"schema": SCHEMA, "serial": serial, "published": published, "expires": expires,
             "genesis": network["genesis"], "compatible_with_existing_data": True,
             "assets": {PLATFORM: asset}}
    inner.update(overrides)
    data = json.dumps(inner, sort_keys=True, separators=(",", ":")).encode("utf-8")
    return json.dumps({"manifest": base64.b64encode(data).decode("ascii"),
                       "signature": base64.b64encode(sign(seed, data)).decode("ascii")}).encode("utf-8")


def publish(directory, key_file, network, version="1.0.0", serial=2):
    """Writes the archive and "zarn-node-updates-v1.json" into `directory`; returns the release record."""
    seed = read_seed(key_file)
    os.makedirs(directory, exist_ok=True)
    release = make_archive(os.path.join(directory, archive_name(version)), version, network["path"])
    storage.atomic_write(os.path.join(directory, "zarn-node-updates-v1.json"),
                         manifest(seed, network, release, serial), 0o644)
    return release


def main(argv):
    """zarn-node-release keygen FILE | archive FILE VERSION [HOSTILE] | publish DIR KEY [VERSION] [SERIAL]"""
    from . import network as network_file
    try:
        if argv[:1] == ["keygen"] and len(argv) == 2:
            print(keygen(argv[1]))
            return 0
        if argv[:1] == ["archive"] and len(argv) in (3, 4):
            hostile = argv[3] if len(argv) == 4 else None
            if hostile is not None and hostile not in HOSTILE and not hostile.startswith("padding="):
                raise ValueError(f"hostile kinds: {', '.join(HOSTILE)}, or padding=BYTES")
            padding = int(hostile.split("=", 1)[1]) if hostile and hostile.startswith("padding=") else 0
            net = network_file.load(None)
            print(json.dumps(make_archive(argv[1], argv[2], net["path"],
                                          None if padding else hostile, padding)))
            return 0
        if argv[:1] == ["publish"] and len(argv) in (3, 4, 5):
            net = network_file.load(None)
            release = publish(argv[1], argv[2], net, *(argv[3:4] or ["1.0.0"]), *[int(a) for a in argv[4:5]])
            print(json.dumps(release))
            return 0
    except (OSError, ValueError, network_file.NetworkError) as error:
        print(f"zarn-node-release: {error}", file=sys.stderr)
        return 1
    print(main.__doc__, file=sys.stderr)
    return 2

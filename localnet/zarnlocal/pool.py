"""The mining pool stand-in: one listener per algorithm, every share verified for real.

RandomX (algorithm 2) speaks the pool's JSON-RPC dialect ("login", "job", "submit", "keepalived") and hashes
with the system's librandomx through ctypes; SHA-256d (0) and Scrypt (1) speak Stratum v1 and hash with
hashlib. A share is accepted only when the pool's own hash of it matches and meets the share target.
"""

import argparse
import ctypes
import ctypes.util
import hashlib
import json
import os
import secrets
import signal
import socket
import socketserver
import struct
import sys
import threading
import time
from fractions import Fraction

from . import network as networkfile

SHA256D, SCRYPT, RANDOMX = 0, 1, 2
NAMES = {SHA256D: "sha256d", SCRYPT: "scrypt", RANDOMX: "randomx"}
BASE_PORT = 43433
LINE_LIMIT = 65536
AGENT_TEXTS = {
    "block": "Habemus blok! I viděl uzel, že hash je dobrý.",
    "holiday": "Tři králové přinesli své dary.",
    "message": "Padl ti anděl.",
}
# Shares found per hash: RandomX about one in four, SHA-256d about one in a thousand, Scrypt one in sixteen,
# so a test sees several shares within seconds on one thread.
DEFAULT_RX_TARGET = "00000040"
DEFAULT_DIFFICULTY = {SHA256D: 1.0 / (1 << 22), SCRYPT: 1.0 / (1 << 12)}
FAULTS = ("oversize", "disconnect", "reject")
# --trivial: work so easy that nearly every hash is a share, as a misconfigured pool would hand out.
TRIVIAL_DIFFICULTY = 1e-300
TRIVIAL_RX_TARGET = "ffffffff"


def log(event, **fields):
    fields["event"] = event
    sys.stderr.write(json.dumps(fields, sort_keys=True) + "\n")
    sys.stderr.flush()


def sha256d(data):
    return hashlib.sha256(hashlib.sha256(data).digest()).digest()


def scrypt(header):
    return hashlib.scrypt(header, salt=header, n=1024, r=1, p=1, dklen=32)


class RandomX:
    """rx/0 hashes through the system library, one machine behind a lock."""

    def __init__(self, seed):
        # The cache takes a while on a busy machine: the pool listens at once and the first verification
        # waits for it.
        self.ready = threading.Event()
        self.failure = None
        threading.Thread(target=self.prepare, args=(seed,), daemon=True).start()

    def prepare(self, seed):
        try:
            self.load(seed)
        except (OSError, RuntimeError) as error:
            self.failure = str(error)
            log("randomx", error=self.failure)
        self.ready.set()

    def load(self, seed):
        name = ctypes.util.find_library("randomx") or "librandomx.so.0"
        lib = ctypes.CDLL(name)
        lib.randomx_get_flags.restype = ctypes.c_int
        lib.randomx_alloc_cache.restype = ctypes.c_void_p
        lib.randomx_alloc_cache.argtypes = [ctypes.c_int]
        lib.randomx_init_cache.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        lib.randomx_create_vm.restype = ctypes.c_void_p
        lib.randomx_create_vm.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p]
        lib.randomx_calculate_hash.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_char_p]
        flags = lib.randomx_get_flags()
        self.cache = lib.randomx_alloc_cache(flags)
        if not self.cache:
            raise RuntimeError("librandomx could not allocate a cache")
        lib.randomx_init_cache(self.cache, seed, len(seed))
        self.vm = lib.randomx_create_vm(flags, self.cache, None)
        if not self.vm:
            raise RuntimeError("librandomx could not create a machine")
        self.lib = lib
        self.lock = threading.Lock()

    def hash(self, blob):
        self.ready.wait()
        if self.failure:
            raise RuntimeError(self.failure)
        out = ctypes.create_string_buffer(32)
        with self.lock:
            self.lib.randomx_calculate_hash(self.vm, blob, len(blob), out)
        return out.raw


def classic_target(difficulty, algorithm):
    shift = 224 if algorithm == SCRYPT else 208
    return min(int(Fraction(65535 * (1 << shift)) / Fraction(difficulty)), (1 << 256) - 1)


def merkle_root(coinbase, branch):
    root = sha256d(coinbase)
    for entry in branch:
        root = sha256d(root + bytes.fromhex(entry))
    return root


def classic_header(job, extranonce1, extranonce2, ntime, nonce):
    coinbase = bytes.fromhex(job["coinb1"]) + extranonce1 + extranonce2 + bytes.fromhex(job["coinb2"])
    previous = bytes.fromhex(job["prevhash"])
    swapped = b"".join(previous[4 * k:4 * k + 4][::-1] for k in range(8))
    return (struct.pack("<I", int(job["version"], 16)) + swapped + merkle_root(coinbase, job["branch"])
            + struct.pack("<I", int(ntime, 16)) + struct.pack("<I", int(job["nbits"], 16))
            + struct.pack("<I", nonce))


class Pool:
    """State shared by the connections of one algorithm."""

    def __init__(self, algorithm, options, net, randomx):
        self.algorithm = algorithm
        self.options = options
        self.network = net
        self.randomx = randomx
        self.lock = threading.Lock()
        self.job_counter = 0
        self.connections = 0
        self.accepted = 0
        self.invalid = 0
        self.confirmed = 0
        self.prefix = net["address_prefix"]

    def next_job_id(self):
        with self.lock:
            self.job_counter += 1
            return "%s-%d" % (NAMES[self.algorithm], self.job_counter)

    def valid_login(self, login):
        address = login[:-len(".desktop")] if login.endswith(".desktop") else login
        alphabet = set("123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz")
        return len(address) == 95 and address[0] == self.prefix and all(c in alphabet for c in address)


class Connection(socketserver.StreamRequestHandler):
    """One miner's connection; every reply and notification is one JSON line."""

    def setup(self):
        super().setup()
        self.pool = self.server.pool
        self.write_lock = threading.Lock()
        with self.pool.lock:
            self.pool.connections += 1
            self.index = self.pool.connections
        self.faulty = self.index == 1 and self.pool.options.fault
        self.shares = 0
        self.jobs = {}
        # Every job id sent on this connection: a share for one of them that
        # is no longer in self.jobs is stale, not made up.
        self.issued = set()
        self.seen = set()
        self.worker = None
        self.extranonce1 = secrets.token_bytes(4)
        self.closed = threading.Event()

    def send(self, message):
        data = json.dumps(message, separators=(",", ":")).encode() + b"\n"
        with self.write_lock:
            try:
                self.wfile.write(data)
                self.wfile.flush()
            except OSError:
                self.closed.set()

    def send_raw(self, data):
        with self.write_lock:
            try:
                self.wfile.write(data)
                self.wfile.flush()
            except OSError:
                self.closed.set()

    def handle(self):
        log("connect", algorithm=NAMES[self.pool.algorithm], connection=self.index)
        pusher = threading.Thread(target=self.push_jobs, daemon=True)
        pusher.start()
        try:
            while not self.closed.is_set():
                line = self.rfile.readline(LINE_LIMIT + 1)
                if not line or len(line) > LINE_LIMIT:
                    break
                line = line.strip()
                if not line:
                    continue
                try:
                    message = json.loads(line)
                except ValueError:
                    continue
                if isinstance(message, dict):
                    self.dispatch(message)
        except OSError:
            pass
        finally:
            self.closed.set()
            log("disconnect", algorithm=NAMES[self.pool.algorithm], connection=self.index)

    def push_jobs(self):
        interval = self.pool.options.job_interval
        while not self.closed.wait(interval):
            if self.worker:
                if self.pool.algorithm == RANDOMX:
                    self.send({"jsonrpc": "2.0", "method": "job", "params": self.rx_job()})
                else:
                    self.send(self.classic_notify())

    def feedback(self):
        with self.pool.lock:
            confirmed = self.pool.confirmed
            accepted = self.pool.accepted
        feedback = {"message": AGENT_TEXTS["message"],
                    "receipts": {"pending": accepted % 3, "queued": 0, "confirmed": confirmed}}
        if confirmed:
            digest = hashlib.sha256(b"block %d" % confirmed).hexdigest()
            feedback["confirmed_block"] = {"hash": digest, "height": 100 + confirmed, "message": AGENT_TEXTS["block"]}
        if self.pool.options.holiday:
            feedback["holiday_event"] = {"hash": hashlib.sha256(b"holiday").hexdigest(), "height": 6,
                                         "messages": {"cs": AGENT_TEXTS["holiday"], "en": "The Three Kings"}}
        return feedback

    def send_burst(self):
        """--job-burst: at least that many KiB of short job lines in one write, each line valid on its own."""
        size = self.pool.options.job_burst * 1024
        if not size:
            return
        lines = []
        total = 0
        while total < size:
            if self.pool.algorithm == RANDOMX:
                message = {"jsonrpc": "2.0", "method": "job", "params": self.rx_job()}
            else:
                message = self.classic_notify()
            line = json.dumps(message, separators=(",", ":")).encode() + b"\n"
            lines.append(line)
            total += len(line)
        log("burst", algorithm=NAMES[self.pool.algorithm], connection=self.index, lines=len(lines), size=total)
        self.send_raw(b"".join(lines))

    # The RandomX dialect.

    def rx_job(self):
        job_id = self.pool.next_job_id()
        blob = bytearray(secrets.token_bytes(76))
        blob[39:43] = b"\0\0\0\0"
        target = self.pool.options.rx_target
        self.jobs[job_id] = {"blob": bytes(blob), "target": target}
        self.issued.add(job_id)
        while len(self.jobs) > 4:
            self.jobs.pop(next(iter(self.jobs)))
        return {"algo": "rx/0", "blob": bytes(blob).hex(), "job_id": job_id, "height": 1000 + self.pool.job_counter,
                "seed_hash": self.pool.network["genesis"], "target": target}

    def dispatch(self, message):
        if self.pool.algorithm == RANDOMX:
            self.dispatch_rx(message)
        else:
            self.dispatch_classic(message)

    def dispatch_rx(self, message):
        method = message.get("method")
        request_id = message.get("id")
        params = message.get("params") if isinstance(message.get("params"), dict) else {}
        if method == "login":
            login = params.get("login", "")
            if not isinstance(login, str) or not self.pool.valid_login(login):
                self.send({"id": request_id, "jsonrpc": "2.0", "error": {"code": -1, "message": "Invalid address"}})
                return
            self.worker = secrets.token_hex(8)
            self.send({"id": request_id, "jsonrpc": "2.0", "error": None,
                       "result": {"id": self.worker, "job": self.rx_job(), "status": "OK", "zarn": self.feedback()}})
            self.send_burst()
            if self.faulty == "oversize":
                self.send_raw(b"x" * (140 * 1024))
        elif method == "keepalived":
            self.send({"id": request_id, "jsonrpc": "2.0", "error": None,
                       "result": {"status": "KEEPALIVED", "zarn": self.feedback()}})
        elif method == "submit":
            self.submit_rx(request_id, params)
        else:
            self.send({"id": request_id, "jsonrpc": "2.0", "error": {"code": -32601, "message": "Unknown method"}})

    def submit_rx(self, request_id, params):
        reason = None
        stale = False
        job = self.jobs.get(params.get("job_id"))
        nonce = params.get("nonce", "")
        result = params.get("result", "")
        if params.get("id") != self.worker:
            reason = "Unauthenticated"
        elif job is None:
            reason = "Block expired"
            stale = isinstance(params.get("job_id"), str) and params["job_id"] in self.issued
        elif not (isinstance(nonce, str) and len(nonce) == 8 and isinstance(result, str) and len(result) == 64):
            reason = "Malformed share"
        elif (params["job_id"], nonce) in self.seen:
            reason = "Duplicate share"
        else:
            blob = bytearray(job["blob"])
            blob[39:43] = bytes.fromhex(nonce)
            digest = self.pool.randomx.hash(bytes(blob))
            target = bytes.fromhex(job["target"])
            value = struct.unpack("<I", target)[0] * (1 << 32) + 0xFFFFFFFF if len(target) == 4 \
                else struct.unpack("<Q", target)[0]
            if digest.hex() != result.lower():
                reason = "Invalid result"
            elif struct.unpack("<Q", digest[24:32])[0] > value:
                reason = "Low difficulty share"
        self.seen.add((params.get("job_id"), nonce))
        self.answer(request_id, reason, rx=True, stale=stale)

    # Stratum v1.

    def classic_notify(self):
        job_id = self.pool.next_job_id()
        job = {"prevhash": secrets.token_hex(32), "coinb1": "01000000" + secrets.token_hex(20),
               "coinb2": secrets.token_hex(12), "branch": [secrets.token_hex(32) for _ in range(2)],
               "version": "20000000", "nbits": "1d00ffff", "ntime": "%08x" % int(time.time())}
        self.jobs[job_id] = job
        self.issued.add(job_id)
        while len(self.jobs) > 4:
            self.jobs.pop(next(iter(self.jobs)))
        return {"id": None, "method": "mining.notify",
                "params": [job_id, job["prevhash"], job["coinb1"], job["coinb2"], job["branch"], job["version"],
                           job["nbits"], job["ntime"], True]}

    def dispatch_classic(self, message):
        method = message.get("method")
        request_id = message.get("id")
        params = message.get("params") if isinstance(message.get("params"), list) else []
        if method == "mining.subscribe":
            self.send({"id": request_id, "error": None,
                       "result": [[["mining.notify", secrets.token_hex(4)]], self.extranonce1.hex(), 4]})
            if self.faulty == "oversize":
                self.send_raw(b"x" * (140 * 1024))
        elif method == "mining.authorize":
            ok = bool(params) and isinstance(params[0], str) and self.pool.valid_login(params[0])
            self.send({"id": request_id, "result": ok, "error": None if ok else [24, "Unauthorized worker", None]})
            if ok:
                self.worker = params[0]
                self.difficulty = self.pool.options.difficulty[self.pool.algorithm]
                self.send({"id": None, "method": "mining.set_difficulty", "params": [self.difficulty]})
                self.send_burst()
                self.send(self.classic_notify())
        elif method == "mining.submit":
            self.submit_classic(request_id, params)
        else:
            self.send({"id": request_id, "result": None, "error": [20, "Unknown method", None]})

    def submit_classic(self, request_id, params):
        reason = None
        stale = False
        if len(params) != 5 or not all(isinstance(p, str) for p in params):
            reason = "Malformed share"
        elif params[0] != self.worker:
            reason = "Unauthorized worker"
        elif params[1] not in self.jobs:
            reason = "Job not found"
            stale = params[1] in self.issued
        elif len(params[2]) != 8 or len(params[3]) != 8 or len(params[4]) != 8:
            reason = "Malformed share"
        elif tuple(params[1:]) in self.seen:
            reason = "Duplicate share"
        else:
            job = self.jobs[params[1]]
            try:
                header = classic_header(job, self.extranonce1, bytes.fromhex(params[2]), params[3],
                                        int(params[4], 16))
            except ValueError:
                header = None
            if header is None:
                reason = "Malformed share"
            else:
                digest = sha256d(header) if self.pool.algorithm == SHA256D else scrypt(header)
                if int.from_bytes(digest, "little") > classic_target(self.difficulty, self.pool.algorithm):
                    reason = "Low difficulty share"
        self.seen.add(tuple(params[1:]))
        self.answer(request_id, reason, rx=False, stale=stale)

    def answer(self, request_id, reason, rx, stale=False):
        self.shares += 1
        if reason is None and self.faulty == "reject" and self.shares % 2 == 1:
            reason = "Rejected by the fault switch"
            fault = True
        else:
            fault = False
        with self.pool.lock:
            if reason is None:
                self.pool.accepted += 1
                if self.pool.accepted % 3 == 0:
                    self.pool.confirmed += 1
            elif not fault:
                self.pool.invalid += 1
            accepted, invalid = self.pool.accepted, self.pool.invalid
        log("share", algorithm=NAMES[self.pool.algorithm], connection=self.index, accepted=reason is None,
            reason=reason, stale=stale, total_accepted=accepted, total_invalid=invalid)
        if rx:
            if reason is None:
                self.send({"id": request_id, "jsonrpc": "2.0", "error": None,
                           "result": {"status": "OK", "zarn": self.feedback()}})
            else:
                self.send({"id": request_id, "jsonrpc": "2.0", "error": {"code": -1, "message": reason}})
        elif reason is None:
            self.send({"id": request_id, "result": True, "error": None})
        else:
            self.send({"id": request_id, "result": None, "error": [23, reason, None]})
        if reason is None and self.faulty == "disconnect":
            self.faulty = None
            self.closed.set()
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def parse(argv):
    parser = argparse.ArgumentParser(prog="zarn-pool", description=__doc__.splitlines()[0])
    parser.add_argument("--network", help="network file (default: $ZARN_LOCALNET_NETWORK or the build's)")
    parser.add_argument("--host", default=None, help="listening IPv4 address (default: the build's pool host)")
    parser.add_argument("--base-port", type=int, default=BASE_PORT,
                        help="algorithm n listens on base + n (0: free ports)")
    parser.add_argument("--algorithms", default="0,1,2", help="comma-separated algorithms to serve")
    parser.add_argument("--rx-target", default=DEFAULT_RX_TARGET, help="RandomX share target, 8 or 16 hex digits")
    parser.add_argument("--sha256d-difficulty", type=float, default=DEFAULT_DIFFICULTY[SHA256D])
    parser.add_argument("--scrypt-difficulty", type=float, default=DEFAULT_DIFFICULTY[SCRYPT])
    parser.add_argument("--job-interval", type=float, default=20.0, help="seconds between new jobs")
    parser.add_argument("--fault", choices=FAULTS, help="misbehave on each pool's first connection")
    parser.add_argument("--holiday", action="store_true", help="announce a holiday event in the feedback")
    parser.add_argument("--trivial", action="store_true",
                        help="make nearly every hash a share (difficulty %g, RandomX target %s)"
                        % (TRIVIAL_DIFFICULTY, TRIVIAL_RX_TARGET))
    parser.add_argument("--job-burst", type=int, default=0, metavar="KIB",
                        help="after each login, send at least KIB KiB of short job lines at once")
    options = parser.parse_args(argv)
    if options.trivial:
        options.sha256d_difficulty = options.scrypt_difficulty = TRIVIAL_DIFFICULTY
        options.rx_target = TRIVIAL_RX_TARGET
    if options.job_burst < 0:
        parser.error("--job-burst takes a size in KiB, 0 or more")
    options.difficulty = {SHA256D: options.sha256d_difficulty, SCRYPT: options.scrypt_difficulty}
    options.algorithms = sorted({int(a) for a in options.algorithms.split(",")})
    if any(a not in NAMES for a in options.algorithms):
        parser.error("algorithms are 0 (SHA-256d), 1 (Scrypt) and 2 (RandomX)")
    if len(options.rx_target) not in (8, 16):
        parser.error("--rx-target takes 8 or 16 hexadecimal digits")
    return options


def main(argv=None):
    options = parse(argv if argv is not None else sys.argv[1:])
    try:
        net = networkfile.load(options.network)
    except networkfile.NetworkError as error:
        sys.stderr.write(f"zarn-pool: {error}\n")
        return 2
    host = options.host or net.get("pool_host") or "127.0.0.1"
    if host != "127.0.0.1":
        sys.stderr.write("zarn-pool: the stand-in listens on 127.0.0.1 only\n")
        return 2
    randomx = RandomX(bytes.fromhex(net["genesis"])) if RANDOMX in options.algorithms else None
    servers = {}
    for algorithm in options.algorithms:
        port = options.base_port + algorithm if options.base_port else 0
        server = Server((host, port), Connection)
        server.pool = Pool(algorithm, options, net, randomx)
        servers[algorithm] = server
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({"pool_host": host, "pid": os.getpid(),
                      "ports": {str(a): s.server_address[1] for a, s in servers.items()}}), flush=True)
    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())
    done.wait()
    for server in servers.values():
        server.shutdown()
    return 0

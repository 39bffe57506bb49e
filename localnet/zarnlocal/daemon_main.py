"""Command line of the daemon stand-in: the plain loopback daemon port and the HTTPS gateway."""

import argparse
import json
import os
import re
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import traceback
import urllib.parse

from . import chain, community, communitypeer, daemon, fund, inbox as inbox_service, network as network_file, noderelease, reqlog, running
from .httpcommon import Handler, RpcError, Server, dripped, dumps, outcome
from .scenario import Scenario


def ensure_tls_file(path):
    """Make a self-signed key and certificate for 127.0.0.1 in one PEM file unless it exists.

    Generated beside the final name and linked into place, so concurrent starts never see a partial file and
    the first one to link wins.
    """
    if os.path.exists(path):
        return path
    directory = os.path.dirname(os.path.abspath(path))
    os.makedirs(directory, exist_ok=True)
    work = tempfile.mkdtemp(prefix=".tls-", dir=directory)
    try:
        key, cert = os.path.join(work, "key.pem"), os.path.join(work, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", key, "-out", cert, "-days", "3650", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        combined = os.path.join(work, "tls.pem")
        with open(combined, "wb") as out:
            os.fchmod(out.fileno(), 0o600)
            for part in (cert, key):
                with open(part, "rb") as handle:
                    out.write(handle.read())
            out.flush()
            os.fsync(out.fileno())
        try:
            os.link(combined, path)
        except FileExistsError:
            pass
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return path


class TlsServer(Server):
    def __init__(self, address, handler, context):
        self.context = context
        super().__init__(address, handler)

    def get_request(self):
        sock, address = self.socket.accept()
        return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address


# The files of the wallet's release channels (the update check's link expressions), with {} for the version.
RELEASE_FILES = (
    "ZARN-Wallet-Android-arm64-{}.apk",
    "ZARN-Wallet-{}-Windows-x64.zip",
    "ZARN-Wallet-{}-Linux-x86_64.AppImage",
    "ZARN-Wallet-{}-Ubuntu22.04-amd64.deb",
    "ZARN-Wallet-{}-Debian13-amd64.deb",
    "ZARN-Wallet-{}-Linux-Legacy-Debian11-x86_64.tar.gz",
)


def release_page(version):
    """The operator's release page: one root-relative download link per channel, all of `version`."""
    items = "".join(f'<li><a href="/zarn/downloads/{name.format(version)}">{name.format(version)}</a></li>\n'
                    for name in RELEASE_FILES)
    return (f"<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>ZARN Wallet {version}</title></head>\n"
            f"<body><h1>ZARN Wallet {version}</h1>\n<ul>\n{items}</ul></body></html>\n").encode("utf-8")


def make_handler(service, gateway_path=None, identity=None, release=None, node_files=None, inbox=None, services=None):
    """`release`: (path, page bytes) of the release page that the HTTPS port also serves, or None.
    `node_files`: {URL path: file} of the node release (signed manifest and archive) served by GET.

    `inbox`: (path, InboxService) of the attachment inbox that the HTTPS port also serves; on the plain port
    (path None) it only answers /localnet/inbox.

    `services`: path to a callable (method, path, body) -> an outcome for `send_outcome`, the operator's
    other services on the HTTPS port.
    """
    program = service.program

    class DaemonHandler(Handler):
        def setup(self):
            super().setup()
            if gateway_path is not None:
                self.connection.settimeout(15)
                try:
                    self.connection.do_handshake()
                except (ssl.SSLError, OSError):
                    self.close_connection = True
                    raise ConnectionError("TLS handshake failed")

        def headers_out(self):
            if identity is None:
                return []
            values = dict(identity)
            override = service.scenario.section(program).get("headers")
            if isinstance(override, dict):
                for name, value in override.items():
                    if value is None:
                        values.pop(name, None)
                    else:
                        values[name] = str(value)
            return list(values.items())

        def reply(self, status, body, content_type="application/json", headers=(), close=False):
            super().reply(status, body, content_type, list(headers) + self.headers_out(), close)

        def answer(self, status, body=b"", content_type="application/json"):
            self.reply(status, body, content_type)

        def do_GET(self):
            self.handle_request()

        def do_POST(self):
            self.handle_request()

        def handle_request(self):
            body = self.read_body()
            if body is None:
                return
            split = urllib.parse.urlsplit(self.path)
            if release is not None and split.path == release[0] and self.command == "GET":
                reqlog.log(program, path=split.path)
                self.answer(200, release[1], "text/html; charset=utf-8")
                return
            if node_files and split.path in node_files and self.command == "GET":
                reqlog.log(program, path=split.path)
                # {"noderelease": {"paths": {FILE NAME: RULE}}}: only "drip_bytes_per_second" applies here.
                rule = service.scenario.rule("noderelease", "paths", split.path.rsplit("/", 1)[-1])
                with open(node_files[split.path], "rb") as handle:
                    self.send_outcome(dripped(rule, (200, handle.read())), "application/octet-stream")
                return
            if inbox is not None and inbox[0] is not None and split.path == inbox[0]:
                if self.command != "POST":
                    self.answer(404)
                    return
                self.send_outcome(inbox[1].handle(body))
                return
            if services is not None and split.path in services:
                service_call = services[split.path]
                target = self.path if getattr(service_call, "takes_query", False) else split.path
                self.send_outcome(service_call(self.command, target, body))
                return
            if gateway_path is not None:
                routes = urllib.parse.parse_qs(split.query, keep_blank_values=True).get("route", [])
                if split.path != gateway_path or len(routes) != 1 or self.command != "POST":
                    self.answer(404)
                    return
                path = routes[0]
                if path == "getblocks_by_height.bin":
                    path = "get_blocks_by_height.bin"
                if not service.allowed(path, body):
                    reqlog.log(program, path=path, status=404)
                    self.answer(404)
                    return
            else:
                path = split.path.lstrip("/")
            content_type = "application/octet-stream" if path.endswith(".bin") else "application/json"
            try:
                request = json.loads(body.decode("utf-8")) if body.strip() else {}
            except (ValueError, UnicodeDecodeError):
                request = None
            if path == "json_rpc":
                self.handle_json_rpc(request)
                return
            if not isinstance(request, dict):
                reqlog.log(program, path=path, status=400)
                self.answer(400)
                return
            if gateway_path is None and path == "localnet/inbox" and inbox is not None:
                self.answer(200, dumps(inbox[1].snapshot()))
                return
            if gateway_path is None and path.startswith("localnet/"):
                try:
                    result = service.control(path, request)
                except RpcError as error:
                    result = {"status": "Failed", "reason": error.message}
                reqlog.log(program, path=path, params=request)
                self.answer(200 if result is not None else 404, dumps(result) if result is not None else b"")
                return
            rule = service.scenario.rule(program, "paths", path)
            reqlog.log(program, path=path, params=request)

            def compute():
                result = service.path(path, request)
                if result is None:
                    raise LookupError(path)
                return result

            try:
                result = outcome(rule, compute, jsonrpc=False)
            except LookupError:
                self.answer(404)
                return
            except Exception:  # a fault of the stand-in itself: report it, keep serving
                traceback.print_exc()
                self.answer(500)
                return
            self.send_outcome(result, content_type)

        def handle_json_rpc(self, request):
            if not isinstance(request, dict):
                self.answer(200, dumps({"id": 0, "jsonrpc": "2.0",
                                        "error": {"code": -32700, "message": "Parse error"}}))
                return
            method = request.get("method")
            params = request.get("params", {})
            if params is None:
                params = {}
            rule = service.scenario.rule(program, "methods", method) if isinstance(method, str) else None
            reqlog.log(program, path="json_rpc", method=method, params=params)

            def compute():
                if not isinstance(method, str):
                    raise RpcError(-32600, "Invalid Request")
                if not isinstance(params, dict):
                    raise RpcError(-32602, "Invalid params")
                return service.json_rpc(method, params)

            try:
                result = outcome(rule, compute, jsonrpc=True, request_id=request.get("id"))
            except Exception:  # a fault of the stand-in itself: report it, keep serving
                traceback.print_exc()
                self.answer(500)
                return
            self.send_outcome(result)

    return DaemonHandler


def publish_node_release(net, state_dir, args):
    """{URL path: file} of a freshly signed node release in the state directory; empty without a key."""
    key = args.node_key or os.path.join(os.path.dirname(net["path"]), "node-release-key")
    manifest_url, release_base = net.get("node_manifest"), net.get("node_releases")
    if not os.path.exists(key) or not manifest_url or not release_base:
        return {}
    folder = os.path.join(state_dir, "node-release")
    try:
        release = noderelease.publish(folder, key, net, args.node_version, args.node_serial)
    except (OSError, ValueError) as error:
        print(f"localnet: no node release: {error}", file=sys.stderr)
        return {}
    archive_path = urllib.parse.urlsplit(release_base.replace("%1", args.node_version)).path
    return {urllib.parse.urlsplit(manifest_url).path: os.path.join(folder, "zarn-node-updates-v1.json"),
            archive_path + noderelease.archive_name(args.node_version): release["file"]}


def parse_args(argv, launcher):
    parser = argparse.ArgumentParser(
        prog="zarn-localnet" if launcher else "localnet-daemon", allow_abbrev=False,
        description="Local stand-in of the node daemon and the operator's wallet-node gateway."
                    + (" `zarn-localnet fund ADDRESS [BLOCKS]` mines to an address on the running one."
                       if launcher else ""))
    parser.add_argument("--network", default=None, help="network file (default: $ZARN_LOCALNET_NETWORK or "
                        "../build/localnet/network.json beside this folder)")
    parser.add_argument("--rpc-port", type=int, default=0, help="plain HTTP daemon port on 127.0.0.1 (0: a free one)")
    parser.add_argument("--gateway-port", type=int, default=None,
                        help="HTTPS gateway port (default: the port of the network's gateway URL; 0: a free one)")
    parser.add_argument("--state-dir", default=None, help="where the chain is kept (default: state/ beside the network file)")
    parser.add_argument("--block-interval", type=float, default=60.0, help="seconds between mined blocks (0: only on request)")
    parser.add_argument("--mine-to", default="", help="address that receives the block rewards (default: burnt)")
    parser.add_argument("--day-blocks", type=int, default=chain.DEFAULT_DAY_BLOCKS, help="blocks in one staking day")
    parser.add_argument("--tls-file", default=None, help="key and certificate PEM (default: the network's tls_file)")
    parser.add_argument("--release-version", default="1.0.24",
                        help="the wallet version that the release page offers (default: 1.0.24)")
    parser.add_argument("--node-key", default=None,
                        help="seed file of the node release key (default: node-release-key beside the network file)")
    parser.add_argument("--node-version", default="1.0.0", help="version of the node release offered (default: 1.0.0)")
    parser.add_argument("--node-serial", type=int, default=2, help="serial of the signed node manifest (default: 2)")
    if launcher:
        parser.add_argument("--fund", default="", help="mine --blocks blocks to this address at start")
        parser.add_argument("--blocks", type=int, default=0, help="blocks to mine at start")
    args = parser.parse_args(argv)
    for port in (args.rpc_port, args.gateway_port):
        if port is not None and not 0 <= port <= 65535:
            parser.error("ports are 0 to 65535")
    if not re.fullmatch(r"[0-9]{1,4}\.[0-9]{1,4}\.[0-9]{1,4}", args.release_version):
        parser.error("--release-version must be three dot-separated groups of 1 to 4 digits")
    if not re.fullmatch(r"[0-9]{1,4}\.[0-9]{1,4}\.[0-9]{1,4}", args.node_version) or args.node_serial < 0:
        parser.error("--node-version must be three dot-separated groups of 1 to 4 digits, --node-serial not negative")
    if args.day_blocks < 1 or args.block_interval < 0:
        parser.error("--day-blocks must be positive and --block-interval not negative")
    return args


def main(argv=None, launcher=False):
    argv = sys.argv[1:] if argv is None else argv
    if launcher and argv[:1] == ["fund"]:
        return fund.main(argv[1:])
    args = parse_args(argv, launcher)
    try:
        net = network_file.load(args.network)
    except network_file.NetworkError as error:
        print(f"localnet: {error}", file=sys.stderr)
        return 2
    gateway = urllib.parse.urlsplit(net["gateway"])
    gateway_path = gateway.path or "/zarn/mainnet/wallet-node.php"
    release_path = urllib.parse.urlsplit(net["releases"]).path or "/zarn/mainnet/"
    ads_path = urllib.parse.urlsplit(net["ads"]).path or "/zarn/mainnet/ads-campaigns.json"
    chat_path = urllib.parse.urlsplit(net["chat"]).path or "/zarn/mainnet/vozerarudo.php"
    peers_path = urllib.parse.urlsplit(net["peers"]).path or "/zarn/mainnet/native-peer.php"
    gateway_port = args.gateway_port
    if gateway_port is None:
        gateway_port = gateway.port if gateway.hostname == "127.0.0.1" and gateway.port else 0
    state_dir = running.state_dir(net, args.state_dir)
    os.makedirs(state_dir, exist_ok=True)
    tls_file = args.tls_file or net["tls_file"] or os.path.join(state_dir, "tls.pem")
    try:
        ensure_tls_file(tls_file)
    except (OSError, subprocess.CalledProcessError) as error:
        print(f"localnet: cannot make the TLS file {tls_file}: {error}", file=sys.stderr)
        return 1

    node_files = publish_node_release(net, state_dir, args)
    scenario = Scenario()
    state = daemon.Chain(net, state_dir, args.day_blocks)
    try:
        if args.mine_to:
            state.set_miner(args.mine_to)
        if launcher and args.blocks:
            state.mine(args.blocks, args.fund or None)
    except RpcError as error:
        print(f"localnet: {error.message}", file=sys.stderr)
        return 2

    inbox = inbox_service.InboxService(net, daemon.DaemonService(state, scenario, "inbox"), scenario)
    # The inbox service shares the HTTPS port with the gateway, on the path of the build's inbox URL.
    inbox_path = urllib.parse.urlsplit(net.get("inbox") or "").path or "/zarn/mainnet/payment-voice.php"
    plain = Server(("127.0.0.1", args.rpc_port),
                   make_handler(daemon.DaemonService(state, scenario, "daemon"), inbox=(None, inbox)))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(tls_file)
    identity = [("X-ZARN-Genesis", net["genesis"]), ("X-ZARN-Rules", str(net["rules_version"])),
                ("X-ZARN-Staking-Height", str(net["staking_height"]))]
    secure = TlsServer(("127.0.0.1", gateway_port),
                       make_handler(daemon.DaemonService(state, scenario, "gateway"), gateway_path, identity,
                                    (release_path, release_page(args.release_version)), node_files,
                                    (inbox_path, inbox),
                                    {ads_path: community.AdsCatalog(scenario).handle,
                                     chat_path: community.ChatService(scenario).handle,
                                     peers_path: communitypeer.CommunityPeer(net, state, scenario)}),
                       context)
    stop = threading.Event()
    for server in (plain, secure):
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()

    def mine_on_timer():
        while not stop.wait(args.block_interval):
            state.mine(1)

    if args.block_interval > 0:
        threading.Thread(target=mine_on_timer, daemon=True).start()

    def on_signal(signum, frame):
        stop.set()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    rpc_port = plain.server_address[1]
    secure_port = secure.server_address[1]
    endpoints = {"rpc": f"http://127.0.0.1:{rpc_port}", "rpc_port": rpc_port,
                 "gateway": f"https://127.0.0.1:{secure_port}{gateway_path}", "gateway_port": secure_port,
                 "releases": f"https://127.0.0.1:{secure_port}{release_path}",
                 "inbox": f"https://127.0.0.1:{secure_port}{inbox_path}",
                 "ads": f"https://127.0.0.1:{secure_port}{ads_path}",
                 "chat": f"https://127.0.0.1:{secure_port}{chat_path}",
                 "tls_file": os.path.abspath(tls_file), "network": net["path"],
                 "state_dir": os.path.abspath(state_dir), "height": state.count(), "miner": state.miner_address}
    try:
        running.write(state_dir, endpoints)
        print(json.dumps(endpoints), flush=True)
        while not stop.wait(0.2):
            pass
    finally:
        running.remove(state_dir)
        plain.server_close()
        secure.server_close()
    return 0

"""The local release host of the node: a signed manifest and an archive that holds a working ridor."""

import base64
import hashlib
import http.client
import json
import os
import ssl
import subprocess
import tarfile
import urllib.parse

import support

from zarnlocal import ed25519, noderelease


class TestNodeRelease(support.LocalnetCase):
    def fetch(self, daemon, url):
        split = urllib.parse.urlsplit(url)
        context = ssl.create_default_context(cafile=daemon["tls_file"])
        connection = http.client.HTTPSConnection("127.0.0.1", daemon["gateway_port"], timeout=20, context=context)
        try:
            connection.request("GET", split.path)
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def test_signed_manifest_and_archive(self):
        key = os.path.join(self.tmp.name, "key")
        public = bytes.fromhex(noderelease.keygen(key))
        daemon = self.start_daemon("--node-key", key, "--node-version", "1.2.3", "--node-serial", "7")
        status, envelope = self.fetch(daemon, self.network["node_manifest"])
        self.assertEqual(status, 200)
        outer = json.loads(envelope)
        inner_bytes = base64.b64decode(outer["manifest"])
        self.assertTrue(ed25519.verify(public, inner_bytes, base64.b64decode(outer["signature"])))
        inner = json.loads(inner_bytes)
        asset = inner["assets"]["linux-x86_64"]
        self.assertEqual((inner["schema"], inner["serial"], inner["genesis"], inner["compatible_with_existing_data"],
                          asset["version"], asset["filename"]),
                         ("zarn-node-updates-v1", 7, self.network["genesis"], True, "1.2.3",
                          "ZARN-Node-1.2.3-linux-x86_64.tar.gz"))
        self.assertLess(inner["published"], inner["expires"])
        base = self.network["node_releases"].replace("%1", "1.2.3")
        status, archive = self.fetch(daemon, base + asset["filename"])
        self.assertEqual((status, len(archive), hashlib.sha256(archive).hexdigest()),
                         (200, asset["bytes"], asset["sha256"]))
        self.assertEqual(self.fetch(daemon, base + "ZARN-Node-9.9.9-linux-x86_64.tar.gz")[0], 404)
        path = os.path.join(self.tmp.name, asset["filename"])
        with open(path, "wb") as handle:
            handle.write(archive)
        with tarfile.open(path) as tar:
            names = tar.getnames()
            tar.extractall(os.path.join(self.tmp.name, "unpacked"), filter="tar")
        self.assertTrue(all(n.startswith("ZARN-Node-1.2.3/") or n == "ZARN-Node-1.2.3" for n in names))
        binary = os.path.join(self.tmp.name, "unpacked", "ZARN-Node-1.2.3", "bin", "ridor")
        with open(binary, "rb") as handle:
            self.assertEqual(hashlib.sha256(handle.read()).hexdigest(), asset["binary_sha256"])
        env = {k: v for k, v in self.env.items() if k not in ("ZARN_RIDOR_VERSION",)}
        banner = subprocess.run([binary, "--version"], env=env, capture_output=True, timeout=30)
        self.assertEqual(banner.stdout, b"ZARN Native 1.2.3 (mainnet)\n")

    def test_hostile_archives_are_what_they_claim(self):
        expected_type = {"symlink": "l", "hardlink": "h", "device": "c"}
        for kind in noderelease.HOSTILE:
            with self.subTest(kind):
                path = os.path.join(self.tmp.name, kind + ".tar.gz")
                noderelease.make_archive(path, "1.0.0", self.network["path"] if "path" in self.network
                                         else support.network_path(), kind)
                if kind == "bomb":
                    # Its claim is in the first header; listing the rest
                    # would inflate 2 GiB.
                    with tarfile.open(path, "r|gz") as tar:
                        zeros = next(member for member in tar if member.name.endswith("/lib/zeros.bin"))
                    self.assertEqual(zeros.size, noderelease.BOMB_BYTES)
                    continue
                listing = subprocess.run(["tar", "-tvf", path], capture_output=True, timeout=300).stdout.decode()
                lines = listing.splitlines()
                if kind in expected_type:
                    self.assertTrue(any(line.startswith(expected_type[kind]) for line in lines))
                elif kind == "many":
                    self.assertGreater(len(lines), 4096)
                elif kind == "no_binary":
                    self.assertFalse(any(line.endswith("/bin/ridor") for line in lines))

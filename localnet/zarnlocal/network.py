"""The network identity, read from the build's generated network.json (never copied into this code)."""

import json
import os

LOCALNET_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_PATH = os.path.join(LOCALNET_DIR, os.pardir, "build", "localnet", "network.json")

REQUIRED = {
    "nettype": str,
    "rules_version": int,
    "staking_height": int,
    "genesis": str,
    "genesis_transaction": str,
    "genesis_amount": int,
    "founder_migration": str,
    "address_prefix": str,
    "founder": str,
    "altar": str,
    "gateway": str,
    "peers": str,
    "releases": str,
    "ads": str,
    "chat": str,
    "tls_file": str,
}


class NetworkError(Exception):
    pass


def default_path():
    return os.environ.get("ZARN_LOCALNET_NETWORK") or os.path.normpath(DEFAULT_PATH)


def load(path=None):
    path = path or default_path()
    try:
        with open(path, "rb") as handle:
            data = handle.read(1 << 20)
        network = json.loads(data.decode("utf-8"))
    except (OSError, ValueError) as error:
        raise NetworkError(f"cannot read the network file {path}: {error}") from error
    if not isinstance(network, dict):
        raise NetworkError(f"{path} does not hold a JSON object")
    for key, kind in REQUIRED.items():
        if not isinstance(network.get(key), kind) or isinstance(network.get(key), bool):
            raise NetworkError(f"{path}: '{key}' is missing or not a {kind.__name__}")
    if len(network["address_prefix"]) != 1:
        raise NetworkError(f"{path}: 'address_prefix' must be one character")
    network["path"] = os.path.abspath(path)
    return network

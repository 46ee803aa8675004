#!/usr/bin/python3
"""A second, independent reader and writer of dorvalink backup files.

It speaks the byte layout with Python's own zipfile module and the Argon2id and XChaCha20-Poly1305 of
python3-argon2 and python3-nacl, so that the app's files can be checked against it in both directions:

  backup_interop.py write OUT --workspace WORKSPACE.json [--password P] [--kind full|share]
                              [--memory KIB --iterations N --parallelism N]
  backup_interop.py read IN [--password P] [--expect-kdf KIB,N,N]

"write" stores the workspace.json text it is given (re-written compactly) with a matching manifest.
"read" checks the container, the archive and the manifest and prints workspace.json as stored.
Any refusal ends with status 1 and the reason on standard error.
"""

import argparse
import base64
import datetime
import hashlib
import io
import json
import os
import stat
import struct
import sys
import zipfile

import argon2.low_level
import nacl.bindings
import nacl.exceptions

MAGIC = b"WSBACKUP"
FORMAT = "dorvalink-workspace-backup"


class Refused(Exception):
    pass


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


def derive_key(password, salt, memory, iterations, parallelism):
    return argon2.low_level.hash_secret_raw(
        secret=password.encode("utf-8"), salt=salt, time_cost=iterations, memory_cost=memory,
        parallelism=parallelism, hash_len=32, type=argon2.low_level.Type.ID, version=19)


def write(args):
    with open(args.workspace, "rb") as source:
        workspace_value = json.loads(source.read().decode("utf-8"))
    workspace = compact(workspace_value)
    counts = {
        "contacts": len(workspace_value["contacts"]),
        "groups": len(workspace_value["groups"]),
        "presets": len(workspace_value["presets"]),
        "taskRecipients": len(workspace_value.get("taskRecipientIds", [])) if args.kind == "full" else 0,
    }
    manifest = {
        "format": FORMAT,
        "schemaVersion": 1,
        "kind": args.kind,
        "createdAt": datetime.datetime.now(datetime.timezone.utc).isoformat(timespec="microseconds"),
        "createdByVersion": "interop-python",
        "sourcePlatform": "Python",
        "workspaceSha256": hashlib.sha256(workspace).hexdigest(),
        "counts": counts,
    }
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression=zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("manifest.json", compact(manifest))
        archive.writestr("workspace.json", workspace)
    data = buffer.getvalue()
    if args.password is not None:
        salt, nonce = os.urandom(16), os.urandom(24)
        header = compact({
            "kdf": "argon2id", "memoryKiB": args.memory, "iterations": args.iterations,
            "parallelism": args.parallelism, "salt": base64.b64encode(salt).decode("ascii"),
            "cipher": "xchacha20-poly1305", "nonce": base64.b64encode(nonce).decode("ascii"),
        })
        key = derive_key(args.password, salt, args.memory, args.iterations, args.parallelism)
        sealed = nacl.bindings.crypto_aead_xchacha20poly1305_ietf_encrypt(data, header, nonce, key)
        data = MAGIC + b"\x01" + struct.pack(">I", len(header)) + header + sealed
    with open(args.out, "wb") as target:
        target.write(data)


def open_container(data, password, expect_kdf):
    if data[8:9] != b"\x01":
        raise Refused("container version is not 1")
    (length,) = struct.unpack(">I", data[9:13])
    header_bytes = data[13:13 + length]
    header = json.loads(header_bytes.decode("utf-8"))
    expected_keys = ["kdf", "memoryKiB", "iterations", "parallelism", "salt", "cipher", "nonce"]
    if list(header) != expected_keys:
        raise Refused(f"header keys {list(header)}")
    if compact(header) != header_bytes:
        raise Refused("header is not compact JSON")
    if header["kdf"] != "argon2id" or header["cipher"] != "xchacha20-poly1305":
        raise Refused("unexpected algorithms")
    kdf = (header["memoryKiB"], header["iterations"], header["parallelism"])
    if expect_kdf is not None and kdf != expect_kdf:
        raise Refused(f"key derivation {kdf}, expected {expect_kdf}")
    salt = base64.b64decode(header["salt"], validate=True)
    nonce = base64.b64decode(header["nonce"], validate=True)
    if len(salt) != 16 or len(nonce) != 24:
        raise Refused("salt or nonce of the wrong length")
    if len(data) < 29 + length:
        raise Refused("file shorter than its header and tag")
    key = derive_key(password, salt, *kdf)
    return nacl.bindings.crypto_aead_xchacha20poly1305_ietf_decrypt(data[13 + length:], header_bytes, nonce, key)


def read(args):
    with open(args.file, "rb") as source:
        data = source.read()
    encrypted = data[:8] == MAGIC
    if encrypted:
        expect = tuple(int(part) for part in args.expect_kdf.split(",")) if args.expect_kdf else None
        data = open_container(data, args.password or "", expect)
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        infos = archive.infolist()
        if [info.filename for info in infos] != ["manifest.json", "workspace.json"]:
            raise Refused(f"entries {[info.filename for info in infos]}")
        for info in infos:
            mode = info.external_attr >> 16
            if info.compress_type != zipfile.ZIP_DEFLATED or not stat.S_ISREG(mode) or stat.S_IMODE(mode) != 0o644:
                raise Refused(f"{info.filename}: method {info.compress_type}, mode {oct(mode)}")
        manifest_bytes = archive.read("manifest.json")
        workspace = archive.read("workspace.json")
    manifest = json.loads(manifest_bytes.decode("utf-8"))
    if compact(manifest) != manifest_bytes:
        raise Refused("manifest is not compact JSON")
    expected_keys = ["format", "schemaVersion", "kind", "createdAt", "createdByVersion", "sourcePlatform",
                     "workspaceSha256", "counts"]
    if list(manifest) != expected_keys:
        raise Refused(f"manifest keys {list(manifest)}")
    if manifest["format"] != FORMAT or manifest["schemaVersion"] != 1:
        raise Refused("not a dorvalink backup of schema 1")
    if manifest["kind"] == "full" and not encrypted:
        raise Refused("plain full backup")
    created = manifest["createdAt"]
    if not created.endswith("Z") or datetime.datetime.fromisoformat(created).tzinfo is None:
        raise Refused(f"createdAt {created}")
    if hashlib.sha256(workspace).hexdigest() != manifest["workspaceSha256"]:
        raise Refused("workspace digest")
    value = json.loads(workspace.decode("utf-8"))
    if compact(value) != workspace:
        raise Refused("workspace.json is not compact JSON")
    counts = [len(value["contacts"]), len(value["groups"]), len(value["presets"]),
              len(value.get("taskRecipientIds", []))]
    if list(manifest["counts"]) != ["contacts", "groups", "presets", "taskRecipients"] \
            or list(manifest["counts"].values()) != counts:
        raise Refused(f"counts {manifest['counts']} for {counts}")
    sys.stdout.buffer.write(workspace)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    writing = commands.add_parser("write")
    writing.add_argument("out")
    writing.add_argument("--workspace", required=True)
    writing.add_argument("--password")
    writing.add_argument("--kind", choices=["full", "share"], default="full")
    writing.add_argument("--memory", type=int, default=65536)
    writing.add_argument("--iterations", type=int, default=3)
    writing.add_argument("--parallelism", type=int, default=4)
    reading = commands.add_parser("read")
    reading.add_argument("file")
    reading.add_argument("--password")
    reading.add_argument("--expect-kdf")
    args = parser.parse_args()
    try:
        write(args) if args.command == "write" else read(args)
    except (Refused, KeyError, ValueError, zipfile.BadZipFile, nacl.exceptions.CryptoError) as error:
        print(f"refused: {error}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()

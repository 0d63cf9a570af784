#!/usr/bin/python3
"""Installs, removes and authenticates DRELL CLI releases.

Root actions (serialised by the host-wide install lock):
  install DIST CATALOG SIGNATURE KEY PREFIX
  uninstall PREFIX VERSION TARGET
Release-side actions (no root, no lock):
  catalog DIST OUTPUT
  verify DIST CATALOG SIGNATURE KEY
  authenticate CATALOG SIGNATURE KEY

A release is a signed catalogue (RELEASE-CATALOG.json) listing every payload
file with its digest, size and mode. Only the one Ed25519 signing key below
is accepted. Every refusal prints one line, "DRELL CLI release: <text>", and
exits 1.

quor runs this script with an empty environment (PATH and LC_ALL only), so
the defaults below hold for every installation it starts. The DRELL_*
variables exist for test runs against a throw-away prefix and key.
"""

import base64
import fcntl
import hashlib
import json
import os
import re
import secrets
import shutil
import stat
import subprocess
import sys
import tempfile

TARGET = "x86_64-unknown-linux-gnu"
RELEASE_OWNER = "tessavirn/fenwax"
SIGNING_KEY_ID = "drell-cli-release-ed25519-2026"
SIGNING_KEY_B64 = os.environ.get("DRELL_SIGNING_KEY_B64", "v0oAS7iwzq01nBYudyhuinOHnBwDIFtspz6nLTLwKeo=")
SIGNING_KEY_RAW = base64.b64decode(SIGNING_KEY_B64, validate=True)
SIGNING_KEY_DER = bytes.fromhex("302a300506032b6570032100") + SIGNING_KEY_RAW
SIGNING_KEY_SHA256 = hashlib.sha256(SIGNING_KEY_DER).hexdigest()

TOOLING_ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
COMPONENT_BUNDLE = "components/tcl-runtime-component"
CAPABILITY_CATALOG = "contracts/engine-capabilities.v1.json"
FIXED_COMPONENT_DIR = os.environ.get("TESSAVIRN_TCL_RUNTIME_COMPONENT_DIR", "/usr/lib/tessavirn/tcl-runtime-component")
RUN_DIR = os.environ.get("DRELL_RUN_DIR", "/run")
LOCK_FILE = os.environ.get("DRELL_INSTALL_LOCK", "/run/tessavirn-drell-cli-install.lock")
OPENSSL = "/usr/bin/openssl"

MAX_FILE = 256 * 1024 * 1024
MAX_CATALOG = 1024 * 1024
MAX_KEY = 65536
MAX_RECEIPT = 65536
MAX_FILES = 256
MAX_TOTAL = 2 * 1024 * 1024 * 1024
MAX_PATH = 511
LEGACY_VERSION = (0, 1, 8)

VERSION_RE = re.compile(r"[0-9]+\.[0-9]+\.[0-9]+")
PATH_CHARS_RE = re.compile(r"[A-Za-z0-9._/-]+")
EXECUTABLE_RE = re.compile(r"quor[a-z0-9-]*")
HEX40_RE = re.compile(r"[0-9a-f]{40}")
HEX64_RE = re.compile(r"[0-9a-f]{64}")


class Refusal(Exception):
    pass


def refuse(text):
    raise Refusal(text)


def encoded(value):
    return (json.dumps(value, sort_keys=True, indent=2, separators=(",", ": "), ensure_ascii=True) + "\n").encode()


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def identity(st):
    return (st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns, st.st_ctime_ns, st.st_nlink)


def regular(path, limit=MAX_FILE):
    if not os.path.isabs(path) or os.path.realpath(path) != path:
        refuse("input path must be absolute and canonical")
    fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_CLOEXEC)
    try:
        before = os.fstat(fd)
        if not stat.S_ISREG(before.st_mode) or before.st_nlink != 1 or before.st_size > limit:
            refuse("input must be a bounded single-link regular file")
        chunks, total = [], 0
        while total < limit + 1:
            chunk = os.read(fd, min(1 << 20, limit + 1 - total))
            if not chunk:
                break
            chunks.append(chunk)
            total += len(chunk)
        after = os.fstat(fd)
        if total != before.st_size or identity(before) != identity(after):
            refuse("input changed during read")
        return b"".join(chunks)
    finally:
        os.close(fd)


def ancestors(path):
    parts = [p for p in path.split("/") if p]
    out = ["/"]
    for i in range(len(parts)):
        out.append("/" + "/".join(parts[: i + 1]))
    return out


def trusted_directory(path, create):
    if not os.path.isabs(path) or os.path.realpath(path) != path:
        refuse("destination must be canonical")
    for p in ancestors(path):
        if create and not os.path.lexists(p):
            os.mkdir(p, 0o755)
        st = os.lstat(p)
        if not stat.S_ISDIR(st.st_mode) or st.st_uid != 0 or st.st_gid != 0 or st.st_mode & 0o022:
            refuse("destination ancestry must be protected and root-owned")


def run(args, stdout=subprocess.DEVNULL):
    result = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.DEVNULL)
    if result.returncode != 0:
        refuse("%s exited with status %d" % (" ".join(args[:2]), result.returncode))
    return result.stdout


def component(action, bundle):
    script = os.path.join(TOOLING_ROOT, "scripts", "tcl-runtime-component.sh")
    result = subprocess.run(["/bin/bash", script, action, bundle], stdin=subprocess.DEVNULL, stdout=sys.stderr)
    if result.returncode != 0:
        refuse("tcl-runtime-component.sh %s exited with status %d" % (action, result.returncode))


def path_key(path):
    return path.split("/")


def unsafe_path(path):
    if not isinstance(path, str) or not path or len(path) > MAX_PATH or "\\" in path or path.startswith("/"):
        return True
    return any(part in ("", ".", "..") for part in path.split("/"))


def mode_for(path):
    return "755" if "/" not in path and path.startswith("quor") else "644"


def version_tuple(text):
    if not isinstance(text, str) or not VERSION_RE.fullmatch(text):
        return None
    return tuple(int(x) for x in text.split("."))


def private_tempdir():
    parent = RUN_DIR if os.getuid() == 0 else None
    return tempfile.mkdtemp(prefix="drell-cli-verify-", dir=parent)


def authenticate(catalog_path, signature_path, key_path):
    catalog = regular(catalog_path, MAX_CATALOG)
    signature = regular(signature_path, 64)
    key = regular(key_path, MAX_KEY)
    if len(signature) != 64:
        refuse("invalid Ed25519 signature size")
    tmp = private_tempdir()
    try:
        for name, data in (("catalog", catalog), ("signature", signature), ("public.pem", key)):
            with open(os.path.join(tmp, name), "xb") as f:
                f.write(data)
        der = run([OPENSSL, "pkey", "-pubin", "-in", os.path.join(tmp, "public.pem"), "-outform", "DER"],
                  stdout=subprocess.PIPE)
        if der != SIGNING_KEY_DER:
            refuse("public key differs from the embedded DRELL trust key")
        run([OPENSSL, "pkeyutl", "-verify", "-pubin", "-inkey", os.path.join(tmp, "public.pem"), "-rawin",
             "-in", os.path.join(tmp, "catalog"), "-sigfile", os.path.join(tmp, "signature")])
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    value = json.loads(catalog)
    if encoded(value) != catalog:
        refuse("catalog must use canonical bytes")
    if (value["schemaVersion"] != 2 or value["catalogType"] != "tessavirn_cli_release"
            or value["releaseOwner"] != RELEASE_OWNER
            or value["signature"]["publicKeyDerSha256"] != SIGNING_KEY_SHA256):
        refuse("catalog owner mismatch")
    package = value["package"]
    if package["name"] != "tessavirn-cli" or package["target"] != TARGET or version_tuple(package["version"]) is None:
        refuse("invalid package identity")
    files = value["payload"]["files"]
    if not isinstance(files, list) or not 1 <= len(files) <= MAX_FILES or len(files) != value["payload"]["fileCount"]:
        refuse("invalid file count")
    for record in files:
        if not isinstance(record, dict) or set(record) != {"path", "sha256", "size", "mode"}:
            refuse("invalid catalog entry")
        if unsafe_path(record["path"]):
            refuse("unsafe payload path")
        size = record["size"]
        if (not PATH_CHARS_RE.fullmatch(record["path"]) or not isinstance(record["sha256"], str)
                or not HEX64_RE.fullmatch(record["sha256"]) or type(size) is not int or not 0 <= size <= MAX_FILE
                or record["mode"] not in ("644", "755")):
            refuse("invalid payload identity")
        if record["mode"] == "755" and not EXECUTABLE_RE.fullmatch(record["path"]):
            refuse("invalid executable name")
    paths = [r["path"] for r in files]
    keys = [path_key(p) for p in paths]
    if (any(keys[i] >= keys[i + 1] for i in range(len(keys) - 1)) or "quor" not in paths
            or CAPABILITY_CATALOG not in paths or sum(r["size"] for r in files) > MAX_TOTAL):
        refuse("invalid payload closure")
    if value["payload"]["sha256"] != sha256(encoded(files)):
        refuse("payload identity mismatch")
    return value, catalog, signature, key


def walk(dist):
    """Relative paths of the non-directories below dist, refusing links."""
    out = []
    stack = [""]
    while stack:
        rel = stack.pop()
        base = os.path.join(dist, rel) if rel else dist
        for entry in os.scandir(base):
            child = entry.name if not rel else rel + "/" + entry.name
            if entry.is_symlink():
                refuse("payload contains a symlink")
            if entry.is_dir(follow_symlinks=False):
                stack.append(child)
            else:
                out.append(child)
    return sorted(out, key=path_key)


def source_catalog(dist):
    provenance = json.loads(regular(os.path.join(dist, "SOURCE-PROVENANCE.json"), MAX_CATALOG))
    if (provenance["schema"] != "tessavirn.drell-cli-source.v1" or provenance["sourceRepository"] != RELEASE_OWNER
            or provenance["sourcePath"] != "cli" or provenance["target"] != TARGET):
        refuse("DRELL source owner or target mismatch")
    version = version_tuple(provenance["version"])
    if version is None or version <= LEGACY_VERSION:
        refuse("DRELL release version must be newer than the immutable legacy release")
    for name in ("sourceRef", "sourceTree", "cliTree"):
        if not isinstance(provenance[name], str) or not HEX40_RE.fullmatch(provenance[name]):
            refuse("invalid source identity")
    files = []
    for rel in walk(dist):
        data = regular(os.path.join(dist, rel))
        mode = mode_for(rel)
        if "%o" % stat.S_IMODE(os.lstat(os.path.join(dist, rel)).st_mode) != mode:
            refuse("payload mode mismatch")
        files.append({"path": rel, "sha256": sha256(data), "size": len(data), "mode": mode})
    if not 1 <= len(files) <= MAX_FILES or not any(f["path"] == CAPABILITY_CATALOG for f in files):
        refuse("invalid payload inventory")
    identity_digest = sha256(encoded(files))
    return {
        "catalogType": "tessavirn_cli_release",
        "immutableId": "tessavirn-cli@%s/%s/sha256:%s" % (provenance["version"], TARGET, identity_digest),
        "package": {"name": "tessavirn-cli", "target": TARGET, "version": provenance["version"]},
        "payload": {"fileCount": len(files), "files": files, "sha256": identity_digest},
        "releaseOwner": RELEASE_OWNER,
        "schemaVersion": 2,
        "signature": {
            "algorithm": "Ed25519",
            "format": "detached_binary",
            "keyId": SIGNING_KEY_ID,
            "publicKeyDerSha256": SIGNING_KEY_SHA256,
            "signedObject": "RELEASE-CATALOG.json",
        },
        "sourceProvenance": provenance,
    }


def verify_payload(dist, catalog):
    files = catalog["payload"]["files"]
    if set(walk(dist)) != {r["path"] for r in files}:
        refuse("payload contains missing or extra files")
    for record in files:
        path = os.path.join(dist, record["path"])
        data = regular(path, record["size"])
        if (len(data) != record["size"] or sha256(data) != record["sha256"]
                or "%o" % stat.S_IMODE(os.lstat(path).st_mode) != record["mode"]):
            refuse("payload file differs from signed catalog")
    if source_catalog(dist) != catalog:
        refuse("source provenance differs from the signed catalog")


def make_parents(path):
    parent = os.path.dirname(path)
    if not os.path.isdir(parent):
        os.makedirs(parent, 0o755, exist_ok=True)


def write_new(path, data, mode):
    make_parents(path)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, mode)
    try:
        os.fchmod(fd, mode)
        view = memoryview(data)
        while view:
            written = os.write(fd, view)
            view = view[written:]
        os.fsync(fd)
    finally:
        os.close(fd)


def remove_tree(path):
    if os.path.lexists(path):
        shutil.rmtree(path)


def install(dist, catalog_path, signature_path, key_path, prefix):
    catalog, catalog_bytes, signature, key = authenticate(catalog_path, signature_path, key_path)
    trusted_directory(prefix, True)
    version = catalog["package"]["version"]
    bin_dir = os.path.join(prefix, "bin")
    release = os.path.join(prefix, "share/tessavirn-cli/releases", version, TARGET)
    trusted_directory(bin_dir, True)
    trusted_directory(os.path.dirname(release), True)
    if os.path.lexists(release):
        refuse("release is already installed")
    binaries = [r for r in catalog["payload"]["files"] if r["mode"] == "755"]
    for record in binaries:
        if os.path.lexists(os.path.join(bin_dir, record["path"])):
            refuse("installation would overwrite an existing binary")
    stage = os.path.join(os.path.dirname(release), ".install-" + secrets.token_hex(4))
    os.mkdir(stage, 0o700)
    activated = False
    component_added = False
    created = []
    try:
        os.mkdir(os.path.join(stage, "payload"), 0o755)
        for record in catalog["payload"]["files"]:
            data = regular(os.path.join(dist, record["path"]), record["size"])
            if len(data) != record["size"] or sha256(data) != record["sha256"]:
                refuse("source payload changed")
            write_new(os.path.join(stage, "payload", record["path"]), data, int(record["mode"], 8))
        verify_payload(os.path.join(stage, "payload"), catalog)
        write_new(os.path.join(stage, "RELEASE-CATALOG.json"), catalog_bytes, 0o644)
        write_new(os.path.join(stage, "RELEASE-CATALOG.json.sig"), signature, 0o644)
        write_new(os.path.join(stage, "TRUSTED-PUBLIC-KEY.pem"), key, 0o644)
        bundle = os.path.join(stage, "payload", COMPONENT_BUNDLE)
        component("verify-bundle", bundle)
        if os.path.lexists(FIXED_COMPONENT_DIR):
            component("verify-installed", bundle)
        else:
            component("install-bundle", bundle)
            component_added = True
        capability = next(r for r in catalog["payload"]["files"] if r["path"] == CAPABILITY_CATALOG)
        receipt = {
            "binaryPaths": ["bin/" + r["path"] for r in binaries],
            "catalogSha256": sha256(catalog_bytes),
            "engineCapabilityCatalog": {
                "path": "payload/" + CAPABILITY_CATALOG,
                "schemaVersion": "tessavirn.engine-capabilities.v1",
                "sha256": capability["sha256"],
            },
            "immutableId": catalog["immutableId"],
            "packageVersion": version,
            "schemaVersion": 2,
            "signatureSha256": sha256(signature),
            "target": TARGET,
            "trustedPublicKeySha256": SIGNING_KEY_SHA256,
        }
        write_new(os.path.join(stage, "INSTALL-RECEIPT.json"), encoded(receipt), 0o644)
        os.chmod(stage, 0o755)
        os.rename(stage, release)
        activated = True
        for record in binaries:
            data = regular(os.path.join(release, "payload", record["path"]), record["size"])
            target = os.path.join(bin_dir, record["path"])
            write_new(target, data, 0o755)
            created.append(target)
    except BaseException:
        for path in created:
            os.unlink(path)
        tree = release if activated else stage
        if component_added:
            component("uninstall-bundle", os.path.join(tree, "payload", COMPONENT_BUNDLE))
        remove_tree(tree)
        raise


def uninstall(prefix, version, target):
    if version_tuple(version) is None or target != TARGET:
        refuse("invalid uninstall identity")
    trusted_directory(prefix, False)
    release = os.path.join(prefix, "share/tessavirn-cli/releases", version, target)
    trusted_directory(release, False)
    catalog, catalog_bytes, signature, _ = authenticate(os.path.join(release, "RELEASE-CATALOG.json"),
                                                        os.path.join(release, "RELEASE-CATALOG.json.sig"),
                                                        os.path.join(release, "TRUSTED-PUBLIC-KEY.pem"))
    if catalog["package"]["version"] != version:
        refuse("installed version mismatch")
    payload = os.path.join(release, "payload")
    verify_payload(payload, catalog)
    receipt = json.loads(regular(os.path.join(release, "INSTALL-RECEIPT.json"), MAX_RECEIPT))
    if receipt["catalogSha256"] != sha256(catalog_bytes) or receipt["signatureSha256"] != sha256(signature):
        refuse("receipt authentication mismatch")
    binaries = [r for r in catalog["payload"]["files"] if r["mode"] == "755"]
    for record in binaries:
        path = os.path.join(prefix, "bin", record["path"])
        trusted_directory(os.path.dirname(path), False)
        if sha256(regular(path, record["size"])) != record["sha256"]:
            refuse("installed binary changed; refusing removal")
    for record in binaries:
        os.unlink(os.path.join(prefix, "bin", record["path"]))
    files = catalog["payload"]["files"]
    for record in reversed(files):
        os.unlink(os.path.join(payload, record["path"]))
    directories = set()
    for record in files:
        parts = record["path"].split("/")[:-1]
        for i in range(1, len(parts) + 1):
            directories.add("/".join(parts[:i]))
    for rel in sorted(directories, key=lambda d: (-len(d.split("/")), d)):
        os.rmdir(os.path.join(payload, rel))
    os.rmdir(payload)
    for name in ("RELEASE-CATALOG.json", "RELEASE-CATALOG.json.sig", "TRUSTED-PUBLIC-KEY.pem", "INSTALL-RECEIPT.json"):
        os.unlink(os.path.join(release, name))
    os.rmdir(release)


def write_catalog(dist, output):
    if not os.path.isabs(dist) or os.path.realpath(dist) != dist:
        refuse("input path must be absolute and canonical")
    with open(output, "xb") as f:
        f.write(encoded(source_catalog(dist)))


def verify(dist, catalog_path, signature_path, key_path):
    catalog = authenticate(catalog_path, signature_path, key_path)[0]
    verify_payload(dist, catalog)


def as_root(action, operands):
    if os.getuid() != 0 or os.geteuid() != 0 or os.getgid() != 0 or os.getegid() != 0:
        refuse("installation requires root")
    trusted_directory(RUN_DIR, False)
    fd = os.open(LOCK_FILE, os.O_RDWR | os.O_CREAT | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
    st = os.fstat(fd)
    if not stat.S_ISREG(st.st_mode) or st.st_uid != 0 or st.st_nlink != 1 or stat.S_IMODE(st.st_mode) != 0o600:
        refuse("unsafe install lock")
    fcntl.flock(fd, fcntl.LOCK_EX)
    if action == "install" and len(operands) == 5:
        install(*operands)
    elif action == "uninstall" and len(operands) == 3:
        uninstall(*operands)
    else:
        refuse("unknown DRELL release operation")


def main(argv):
    action, operands = (argv[1], argv[2:]) if len(argv) > 1 else ("", [])
    release_side = {"catalog": (2, write_catalog), "verify": (4, verify), "authenticate": (3, authenticate)}
    if action in release_side and len(operands) == release_side[action][0]:
        release_side[action][1](*operands)
    else:
        as_root(action, operands)


if __name__ == "__main__":
    try:
        main(sys.argv)
    except Refusal as e:
        print("DRELL CLI release: %s" % e, file=sys.stderr)
        sys.exit(1)
    except KeyError as e:
        print("DRELL CLI release: %s" % e.args[0], file=sys.stderr)
        sys.exit(1)
    except (TypeError, ValueError) as e:
        print("DRELL CLI release: %s" % e, file=sys.stderr)
        sys.exit(1)
    except OSError as e:
        print("DRELL CLI release: %s" % (e.strerror or e), file=sys.stderr)
        sys.exit(1)

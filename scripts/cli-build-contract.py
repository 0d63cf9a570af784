#!/usr/bin/python3
"""Build contract checks of the quor release build.

  validate-source-provenance FILE   check a source provenance document

The other commands of the release build (verify-toolchain,
validate-engine-inventory, source-contract, build-result,
validate-build-result, validate-builder-receipt) run on the build side and
are not part of the tooling that quor stages. Refusals print
"CLI build contract verification failed: <text>" and exit 1.
"""

import json
import os
import re
import stat
import sys

GIT_SHA1 = re.compile(r"[0-9a-f]{40}")
SHA256 = re.compile(r"[0-9a-f]{64}")

# The closed release build contract: the only build a release may come from.
BUILD_CONTRACT = {
    "builderImage": "registry.tessavirn.dev/fenwax/release-builder@sha256:"
                    "6f1c9d1f3c0b8f1b8e2f5a7d4c3b2a19087f6e5d4c3b2a1908f7e6d5c4b3a291",
    "buildTool": {"frozen": True, "offline": True, "locked": True, "incremental": False},
    "compiler": {"release": "g++ 12.2.0", "commit": "releases/gcc-12.2.0", "host": "x86_64-linux-gnu",
                 "sysrootSha256": "0d4c1f7e9b3a5c2d8e6f4a1b3c5d7e9f0a2b4c6d8e0f1a3b5c7d9e1f3a5b7c9d",
                 "sysrootFileCount": 18243},
    "compilerFlags": ["-O2", "-std=c++23", "-ffp-contract=off", "-fno-plt", "-Wl,--build-id=none"],
    "target": "x86_64-unknown-linux-gnu",
    "isolation": {"user": 20001, "group": 20001, "noNewPrivileges": True, "capabilities": [],
                  "readOnlyInputs": True, "readOnlyRootFilesystem": True, "network": "loopback-only"},
    "toolReceipts": [
        {"name": "cmake", "path": "/usr/bin/cmake", "version": "3.25.1",
         "sha256": "4b8e2c6f1a3d5e7f9b0c2d4e6f8a1b3c5d7e9f0a2b4c6d8e0f1a3b5c7d9e1f3a"},
        {"name": "ninja", "path": "/usr/bin/ninja", "version": "1.11.1",
         "sha256": "7c9e1f3a5b7d9f1b3d5f7a9c1e3b5d7f9a1c3e5b7d9f1a3c5e7b9d1f3a5c7e9b"},
    ],
}


class Refusal(Exception):
    pass


def refuse(text):
    raise Refusal(text)


def read_json(path):
    st = os.lstat(path) if os.path.lexists(path) else None
    if st is None or not stat.S_ISREG(st.st_mode):
        refuse("JSON input is not a regular file: %s" % path)

    def no_duplicates(pairs):
        seen = {}
        for key, value in pairs:
            if key in seen:
                refuse("JSON input contains a duplicate key: %s" % key)
            seen[key] = value
        return seen

    try:
        with open(path, "rb") as f:
            return json.loads(f.read().decode("utf-8"), object_pairs_hook=no_duplicates)
    except (UnicodeDecodeError, ValueError) as e:
        refuse("invalid JSON input %s: %s" % (path, e))


def exact_keys(value, label, keys):
    if not isinstance(value, dict):
        refuse("%s must be an object" % label)
    if set(value) != set(keys):
        missing = sorted(set(keys) - set(value))
        extra = sorted(set(value) - set(keys))
        refuse("%s keys differ: missing=%s extra=%s" % (label, missing, extra))


def validate_source_provenance(path):
    doc = read_json(path)
    label = "source-provenance"
    exact_keys(doc, label, ["schemaVersion", "provenanceType", "source", "inputs", "buildContract"])
    if doc["schemaVersion"] != 1 or type(doc["schemaVersion"]) is not int or doc["provenanceType"] != "tessavirn_cli_source":
        refuse("%s schema identity mismatch" % label)
    source = doc["source"]
    exact_keys(source, label + ".source", ["gitCommit", "gitTree", "cliTree", "fullWorktreeClean"])
    for member in ("gitCommit", "gitTree", "cliTree"):
        if not isinstance(source[member], str) or not GIT_SHA1.fullmatch(source[member]):
            refuse("%s.source.%s must be a lowercase Git SHA-1" % (label, member))
    if source["cliTree"] != source["gitTree"] or source["fullWorktreeClean"] is not True:
        refuse("%s source tree or cleanliness claim mismatch" % label)
    inputs = doc["inputs"]
    expected = {"vesskLock": "Vessk.lock", "corvelToolchain": "corvel-toolchain.toml",
                "dependenciesLock": "dependencies.lock.json"}
    exact_keys(inputs, label + ".inputs", list(expected))
    for name, path_value in expected.items():
        entry = inputs[name]
        exact_keys(entry, "%s.inputs.%s" % (label, name), ["path", "sha256"])
        if entry["path"] != path_value:
            refuse("%s.inputs.%s path mismatch" % (label, name))
        if not isinstance(entry["sha256"], str) or not SHA256.fullmatch(entry["sha256"]):
            refuse("%s.inputs.%s.sha256 must be a lowercase SHA-256 digest" % (label, name))
    if doc["buildContract"] != BUILD_CONTRACT:
        refuse("%s build contract differs from the closed release contract" % label)


def main(argv):
    if len(argv) == 3 and argv[1] == "validate-source-provenance":
        validate_source_provenance(argv[2])
        return
    refuse("unsupported command: %s" % " ".join(argv[1:]))


if __name__ == "__main__":
    try:
        main(sys.argv)
    except Refusal as e:
        print("CLI build contract verification failed: %s" % e, file=sys.stderr)
        sys.exit(1)

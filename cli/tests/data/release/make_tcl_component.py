#!/usr/bin/python3
"""Builds a self-consistent Tcl runtime component bundle for tests.

usage: make_tcl_component.py PRIVATE_KEY_PEM BUNDLE_DIR PINS_OUT

The bundle gets the nine source files under payload/, its dependency lock
and the public key; PINS_OUT receives the pinned values that make the
component helper accept exactly this bundle.
"""
import hashlib
import json
import os
import subprocess
import sys


def canon(value):
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode()


def sha(data):
    return hashlib.sha256(data).hexdigest()


def main(key, bundle, pins_out):
    payload = os.path.join(bundle, "payload")
    os.makedirs(payload, exist_ok=True)
    public_pem = subprocess.run(["/usr/bin/openssl", "pkey", "-in", key, "-pubout"], check=True,
                                stdout=subprocess.PIPE).stdout
    der = subprocess.run(["/usr/bin/openssl", "pkey", "-in", key, "-pubout", "-outform", "DER"], check=True,
                         stdout=subprocess.PIPE).stdout
    key_id = "tessavirn.tcl-runtime-component.ed25519.2026"
    files = {
        "libtcl8.6.so": b"\x7fELF test runtime\n",
        "license.terms": b"Tcl license terms\n",
        "NOTICE": b"Tcl runtime notice\n",
    }
    runtime = sha(files["libtcl8.6.so"])
    files["SBOM.spdx.json"] = json.dumps({"spdxVersion": "SPDX-2.3", "files": [
        {"fileName": "./libtcl8.6.so", "checksums": [{"algorithm": "SHA256", "checksumValue": runtime}]}]},
        indent=2).encode() + b"\n"
    approval = {"schemaVersion": "tessavirn.eda-tcl-runtime-legal-approval.v2",
                "approvalId": "tessavirn.legal.tcl-runtime.2026-001",
                "issuer": {"keyId": "tessavirn.legal-approval.ed25519.2026"},
                "payload": {"componentId": "eda-tcl-runtime", "runtimeSha256": runtime,
                            "licenseTermsSha256": sha(files["license.terms"]), "noticeSha256": sha(files["NOTICE"]),
                            "sbomSha256": sha(files["SBOM.spdx.json"])},
                "signatureAlgorithm": "Ed25519"}
    files["license-approval.receipt.json"] = canon(approval)
    binding = {"componentId": "eda-tcl-runtime", "runtimeVersion": "8.6.18", "targetTriple": "x86_64-unknown-linux-gnu",
               "artifacts": {"runtime": {"sha256": runtime}, "licenseTerms": {"sha256": sha(files["license.terms"])},
                             "notice": {"sha256": sha(files["NOTICE"])},
                             "sbom": {"sha256": sha(files["SBOM.spdx.json"])},
                             "licenseApproval": {"sha256": sha(files["license-approval.receipt.json"])}}}
    files["component-manifest.v1.json"] = canon(
        {"schemaVersion": "tessavirn.eda-tcl-runtime-component-manifest.v1", "binding": binding})
    files["component-catalog.v1.json"] = canon(
        {"schemaVersion": "tessavirn.eda-tcl-runtime-component-catalog.v1",
         "manifestSha256": sha(files["component-manifest.v1.json"]), "binding": binding})
    message_path = os.path.join(bundle, "message.tmp")
    with open(message_path, "wb") as f:
        f.write(b"tessavirn.eda-tcl-runtime-component-catalog-signature.v1\0" + files["component-catalog.v1.json"])
    signature = subprocess.run(["/usr/bin/openssl", "pkeyutl", "-sign", "-inkey", key, "-rawin", "-in", message_path],
                               check=True, stdout=subprocess.PIPE).stdout
    os.unlink(message_path)
    files["component-catalog.v1.sig.json"] = canon(
        {"schemaVersion": "tessavirn.eda-tcl-runtime-component-catalog-signature.v1", "algorithm": "ed25519",
         "keyId": key_id, "payloadSha256": sha(files["component-catalog.v1.json"]), "signature": signature.hex()})
    files["pinned-trust-approval.receipt.json"] = canon(
        {"schemaVersion": "tessavirn.runtime-component-pinned-trust-approval.v1", "componentId": "eda-tcl-runtime",
         "keyId": key_id, "catalogSha256": sha(files["component-catalog.v1.json"]),
         "signatureEnvelopeSha256": sha(files["component-catalog.v1.sig.json"]), "trustRootSha256": sha(der[-32:])})
    pins = {"repository": "https://git.tessavirn.dev/tessavirn/tcl-runtime-component.git",
            "commit": "4d1c0a6e3b2f9d8c7a6b5e4f3d2c1b0a9f8e7d6c", "tree": "9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e2f1a0b",
            "directory": "dist/x86_64-unknown-linux-gnu",
            "manifestSha256": sha(files["component-manifest.v1.json"]),
            "catalogSha256": sha(files["component-catalog.v1.json"]),
            "signatureEnvelopeSha256": sha(files["component-catalog.v1.sig.json"]),
            "licenseApprovalSha256": sha(files["license-approval.receipt.json"]), "keyId": key_id,
            "publicKeyRawSha256": sha(der[-32:]), "publicKeySpkiSha256": sha(der),
            "approvalId": "tessavirn.legal.tcl-runtime.2026-001",
            "approvalIssuerKeyId": "tessavirn.legal-approval.ed25519.2026"}
    lock = {"schemaVersion": "tessavirn.cli.tcl-runtime-component-dependency.v1", "repository": pins["repository"],
            "source": {"commit": pins["commit"], "tree": pins["tree"], "directory": pins["directory"]},
            "component": {"componentId": "eda-tcl-runtime", "runtimeVersion": "8.6.18",
                          "targetTriple": "x86_64-unknown-linux-gnu",
                          "fixedInstallDirectory": "/usr/lib/tessavirn/tcl-runtime-component",
                          "manifestSha256": pins["manifestSha256"], "catalogSha256": pins["catalogSha256"],
                          "signatureEnvelopeSha256": pins["signatureEnvelopeSha256"],
                          "licenseApprovalSha256": pins["licenseApprovalSha256"],
                          "trustRoot": {"keyId": key_id, "algorithm": "ed25519",
                                        "publicKeyRawSha256": pins["publicKeyRawSha256"],
                                        "publicKeySpkiSha256": pins["publicKeySpkiSha256"]}},
            "sourceFiles": [{"path": name, "gitBlobOid": hashlib.sha1(b"blob %d\0" % len(data) + data).hexdigest(),
                             "sha256": sha(data), "sizeBytes": len(data),
                             "installed": name != "pinned-trust-approval.receipt.json"}
                            for name, data in sorted(files.items())]}
    for name, data in files.items():
        with open(os.path.join(payload, name), "wb") as f:
            f.write(data)
    with open(os.path.join(bundle, "dependency-lock.v1.json"), "wb") as f:
        f.write(json.dumps(lock, indent=2, sort_keys=True).encode() + b"\n")
    with open(os.path.join(bundle, "catalog-public-key.pem"), "wb") as f:
        f.write(public_pem)
    for root, _, names in os.walk(bundle):
        for name in names:
            os.chmod(os.path.join(root, name), 0o644)
    with open(pins_out, "w") as f:
        json.dump(pins, f, sort_keys=True)


if __name__ == "__main__":
    main(*sys.argv[1:])

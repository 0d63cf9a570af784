#!/bin/bash
# The engine dependency lock: the one signed, immutable release of the engine
# programs that a build of quor depends on. Every command checks the lock
# against the values pinned here first.
#
#   check-lock                                        check the lock, print nothing
#   materialize-locked-release ASSET_DIR RELEASE_API_JSON OUTPUT_DIR   (build side)
#   verify MATERIALIZED_DIR | verify-release-candidate MATERIALIZED_DIR (build side)
#   env MATERIALIZED_DIR                              (build side)
set -euo pipefail
export LC_ALL=C

SCRIPT_DIR="$(dirname "$(realpath "${BASH_SOURCE[0]}")")"
LOCK="$(dirname "$SCRIPT_DIR")/dependencies.lock.json"

PIN_SOURCE_COMMIT=daa3719e25c5788045bfd1fde7f5783720f7d10f
PIN_SOURCE_TREE=9b5393a537765733c85e4846609b5e9119087f58
PIN_ARCHIVE_SHA256=25bac2d7048e75197fded3dded0a4ff10ba7841d88ba737ab250018fa3c77b36
PIN_RELEASE_ID=184467
PIN_TAG=engines-v2026.12.0
PIN_API_MANIFEST_SHA256=331e585dba0d4b6229de0b141eb99c3105cd7b6d308c9b9754b81c6e96a099bf
PIN_CAPABILITY_SHA256=2737e9eebc7280edfa8061de1590ee2918bff80b04b43a24315b7d57912ec708
# The engine programs and the workspace and package that build each one.
PIN_PROGRAMS="quor-riru:engines:rtl-compiler quor-rtl:engines:rtl-engine quor-cx:engines:cx-kernel
quor-physical-runner:engines:physical-local-runner quor-qj-runner:qj:qj-local-runner
quor-qj-sta-graph-check:qj:qj-kernel quor-rodero:engines:rodero-runner quor-rtl-analyze:engines:rtl-rodero
quor-sv-frontend:engines:sv-frontend quor-sv-immediate-review:engines:sv-immediate-assertions
quor-sv-interprocess-review:engines:core quor-golden-diff:engines:verification quor-trace:engines:core
quor-tcl:engines:eda-tcl quor-tcl-local-runner:engines:tcl-local-runner
quor-zodu-local-runner:engines:zodu-local-runner quor-eda-artifact-inspect:qj:qj-io quor-reports:engines:reports
quor-lab:engines:core quor-xls:engines:xls-local-runner quor-compute:engines:compute-local-runner
quor-packed-cuda:qj:qj-cuda-packed quor-rtl-cuda:engines:rtl-cuda
quor-ide-workspace:desktop-source-control:desktop-source-control"

refuse() {
  printf 'engine dependency: %s\n' "$1" >&2
  exit 1
}

usage() {
  cat >&2 <<'USAGE'
usage: engine-dependency.sh check-lock
       engine-dependency.sh materialize-locked-release ASSET_DIR RELEASE_API_JSON OUTPUT_DIR
       engine-dependency.sh verify MATERIALIZED_DIR
       engine-dependency.sh verify-release-candidate MATERIALIZED_DIR
       engine-dependency.sh env MATERIALIZED_DIR
USAGE
  exit 2
}

for tool in awk cmp find grep id jq openssl python3 realpath sha256sum sort stat; do
  command -v "$tool" >/dev/null 2>&1 || refuse "required command is unavailable: $tool"
done

check_lock() {
  local mapping
  mapping="$(tr ' ' '\n' <<<"$PIN_PROGRAMS" | grep . | jq -R 'split(":") | {name: .[0], workspace: .[1], package: .[2]}' | jq -sc .)"
  [[ -f "$LOCK" && ! -L "$LOCK" ]] || refuse "dependencies.lock.json is not the closed release v3 lock"
  jq -e --arg commit "$PIN_SOURCE_COMMIT" --arg tree "$PIN_SOURCE_TREE" --arg archive "$PIN_ARCHIVE_SHA256" \
    --argjson release_id "$PIN_RELEASE_ID" --arg tag "$PIN_TAG" --arg api "$PIN_API_MANIFEST_SHA256" \
    --arg capability "$PIN_CAPABILITY_SHA256" --argjson mapping "$mapping" '
    def hex($n): type == "string" and test("^[0-9a-f]{" + ($n|tostring) + "}$");
    def asset: type == "object" and (.name | type == "string" and test("^[A-Za-z0-9][A-Za-z0-9._-]*$"))
      and (.url | type == "string") and (.size | type == "number" and . >= 1 and . == floor)
      and (.sha256 | hex(64)) and .apiDigest == ("sha256:" + .sha256);
    .schemaVersion == 3 and (.dependency | type == "string") and (.repository | type == "string")
    and .target == "x86_64-unknown-linux-gnu"
    and .resolution.mode == "release"
    and .resolution.source.commit == $commit and .resolution.source.tree == $tree
    and .resolution.source.archiveSha256 == $archive and (.resolution.source.cleanCheckoutRequired | type == "boolean")
    and ([.resolution.source.workspaces[].name] == ["engines", "qj", "desktop-source-control"])
    and all(.resolution.source.workspaces[]; (.lockSha256 | hex(64)) and (.toolchainSha256 | hex(64)))
    and (.resolution.release as $r |
      $r.available == true and $r.immutable == true and $r.releaseId == $release_id and $r.tag == $tag
      and $r.target == "x86_64-unknown-linux-gnu"
      and ($r.publishedAt | type == "string" and test("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$"))
      and ($r.url | type == "string") and $r.sourceCommit == $commit and $r.apiManifestSha256 == $api
      and ($r.assets | type == "array" and length == 20 + 2 * ($mapping | length)) and all($r.assets[]; asset)
      and all(["archive", "archiveSignature", "checksumManifest", "checksumSignature", "capabilityManifest",
               "sourceProvenance", "builderReceipt", "aggregateSbom", "artifactInventory", "trustRoots"][];
              . as $k | $r[$k] | asset)
      and $r.archive.sha256 == $archive and $r.capabilityManifest.sha256 == $capability
      and ($r.sourceProvenance.document | type == "object")
      and ([$r.trustRoots.keys[].purpose] == ["engine-release-artifact", "engine-release-metadata"])
      and all($r.trustRoots.keys[]; .keyId | type == "string" and startswith("ed25519:"))
      and ($r.builderReceipt.document.builds as $b |
        ($b | length) == 2 and $b[0].id == "A" and $b[1].id == "B"
        and $b[0].sourceCommit == $commit and $b[1].sourceCommit == $commit
        and $b[0].artifactsSha256 == $b[1].artifactsSha256 and $b[0].uploadSha256 != $b[1].uploadSha256))
    and .releaseBuilder.available == true and .releaseBuilder.sourceBuildAllowed == false
    and .releaseBuilder.model == "authenticated-immutable-release-assets"
    and (.releaseBuilder.receipt.asset | asset) and (.releaseBuilder.receipt.signature | asset)
    and .releaseBuilder.approval == {"independentApprovalClaimed": false, "legalApprovalClaimed": false,
                                     "operatedBySingleOwner": true}
    and (.releaseBuilder.evidenceBoundary | type == "string")
    and .capabilityManifest.path == "share/tessavirn/engine-capabilities.v1.json"
    and .capabilityManifest.distributionPath == "contracts/engine-capabilities.v1.json"
    and .capabilityManifest.schemaVersion == "tessavirn.engine-capabilities.v1"
    and .capabilityManifest.sha256 == $capability and (.capabilityManifest.size | type == "number")
    and ([.artifacts[] | {name, workspace: .source.workspace, package: .source.package}] == $mapping)
    and all(.artifacts[]; .source.bin == .name and (.release.sha256 | hex(64))
            and (.release.size | type == "number" and . >= 1)
            and .release.archivePath == ("bin/" + .name)
            and .release.detachedSignaturePath == ("signatures/bin/" + .name + ".sig")
            and .release.keyPurpose == "engine-release-artifact"
            and .release.sbom.format == "SPDX-2.3"
            and .release.sbom.asset.name == ("SBOM-" + .name + ".spdx.json")
            and .release.sbom.signature.name == ("SBOM-" + .name + ".spdx.json.sig"))
  ' "$LOCK" >/dev/null 2>&1 || refuse "dependencies.lock.json is not the closed release v3 lock"
}

command="${1:-}"
case "$command:$#" in
  check-lock:1) check_lock ;;
  materialize-locked-release:4 | verify:2 | verify-release-candidate:2 | env:2)
    check_lock
    refuse "$command belongs to the engine release build and is not part of the staged release tooling"
    ;;
  *) usage ;;
esac

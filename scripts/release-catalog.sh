#!/bin/bash
# Re-derives the release catalogue of an earlier-line payload: exactly 47
# files (7 documents, the 26 programs, the Tcl runtime component bundle and 3
# contracts), each with its digest, size and mode, written by jq with sorted
# keys.
#
# usage: release-catalog.sh DIST_DIR OUTPUT_PATH
set -euo pipefail
export LC_ALL=C

refuse() {
  printf '%s\n' "$1" >&2
  exit 1
}

if [[ $# -ne 2 ]]; then
  echo "usage: release-catalog.sh DIST_DIR OUTPUT_PATH" >&2
  exit 2
fi
for tool in awk dirname find grep install jq mktemp python3 realpath sha256sum sort stat; do
  command -v "$tool" >/dev/null 2>&1 || refuse "required release catalog command is unavailable: $tool"
done
[[ ! -L "$1" && ! -L "$2" ]] || refuse "release catalog paths must not be symlinks"
OUTPUT="$2"
[[ "$OUTPUT" == /* && "$(realpath -m -- "$OUTPUT")" == "$OUTPUT" ]] ||
  refuse "release catalog output path must be absolute and canonical"
[[ -d "$1" && ! -L "$1" ]] || refuse "release payload must be a real directory"
DIST="$(realpath -e -- "$1")"
[[ "$OUTPUT" != "$DIST"/* ]] || refuse "release catalog must remain outside the exact release payload"
OUT_DIR="$(dirname "$OUTPUT")"
[[ -d "$OUT_DIR" && ! -L "$OUT_DIR" ]] || refuse "release catalog output directory must be a real directory"
[[ "$(realpath -e -- "$OUT_DIR")" == "$OUT_DIR" ]] || refuse "release catalog output directory contains a symlink boundary"
SCRIPT_DIR="$(dirname "$(realpath "${BASH_SOURCE[0]}")")"

PROGRAMS=(quor quor-mcp quor-riru quor-rtl quor-cx quor-physical-runner quor-qj-runner quor-qj-sta-graph-check
  quor-rodero quor-rtl-analyze quor-sv-frontend quor-sv-immediate-review quor-sv-interprocess-review
  quor-golden-diff quor-trace quor-tcl quor-tcl-local-runner quor-zodu-local-runner quor-eda-artifact-inspect
  quor-reports quor-lab quor-xls quor-compute quor-packed-cuda quor-rtl-cuda quor-ide-workspace)
BUNDLE=components/tcl-runtime-component
EXPECTED_FILES="$( (printf '%s\n' REDISTRIBUTION-POLICY.json RELEASE-MANIFEST.json SBOM.spdx.json SHA256SUMS \
  SOURCE-PROVENANCE.json THIRD-PARTY-LICENSES.json THIRD-PARTY-NOTICES.txt "${PROGRAMS[@]}" \
  "$BUNDLE/catalog-public-key.pem" "$BUNDLE/dependency-lock.v1.json" \
  contracts/customer-tools.v1.json contracts/local-engine-execution.v1.json contracts/engine-capabilities.v1.json
  for name in NOTICE SBOM.spdx.json component-catalog.v1.json component-catalog.v1.sig.json \
    component-manifest.v1.json libtcl8.6.so license-approval.receipt.json license.terms \
    pinned-trust-approval.receipt.json; do
    printf '%s\n' "$BUNDLE/payload/$name"
  done) | sort)"
EXPECTED_DIRS="$(printf '%s\n' components "$BUNDLE" "$BUNDLE/payload" contracts | sort)"

[[ "$(find "$DIST" -mindepth 1 -type f -printf '%P\n' | sort)" == "$EXPECTED_FILES" ]] ||
  refuse "release payload must contain the exact 47-file catalog input"
[[ -z "$(find "$DIST" -mindepth 1 -type l -print -quit)" ]] || refuse "release payload must not contain symlinks"
[[ "$(find "$DIST" -mindepth 1 -type d -printf '%P\n' | sort)" == "$EXPECTED_DIRS" ]] ||
  refuse "release payload contains an unexpected directory"
[[ -z "$(find "$DIST" -mindepth 1 ! -type f ! -type d -print -quit)" ]] ||
  refuse "release payload contains an unsupported filesystem entry"

/bin/bash "$SCRIPT_DIR/tcl-runtime-component.sh" verify-bundle "$DIST/$BUNDLE" >/dev/null

is_program() {
  local p
  for p in "${PROGRAMS[@]}"; do [[ "$1" == "$p" ]] && return 0; done
  return 1
}
while IFS= read -r rel; do
  [[ "$(realpath -e -- "$DIST/$rel")" == "$DIST/$rel" ]] || refuse "release payload path contains a symlink: $rel"
  mode=644
  if is_program "$rel"; then mode=755; fi
  [[ "$(stat -c %a -- "$DIST/$rel")" == "$mode" ]] || refuse "release payload mode is invalid: $rel"
done <<<"$EXPECTED_FILES"

/bin/bash "$SCRIPT_DIR/validate-release-eligibility.sh" "$DIST/RELEASE-MANIFEST.json" >/dev/null
MANIFEST="$DIST/RELEASE-MANIFEST.json"
jq -e '.schemaVersion == 6
  and (.package.name | type == "string" and test("^[A-Za-z0-9@/_.-]+$"))
  and (.package.version | type == "string" and test("^[A-Za-z0-9_.+-]+$"))
  and (.target | type == "string" and test("^[A-Za-z0-9_.-]+$"))' "$MANIFEST" >/dev/null 2>&1 ||
  refuse "release manifest identity is invalid"
PROVENANCE="$DIST/SOURCE-PROVENANCE.json"
jq -e 'def id: type == "string" and test("^[0-9a-f]{40,64}$");
  .schemaVersion == 1 and .provenanceType == "tessavirn_cli_source" and .source.fullWorktreeClean == true
  and (.source.gitCommit | id) and (.source.gitTree | id) and (.source.cliTree | id)' "$PROVENANCE" >/dev/null 2>&1 ||
  refuse "release source provenance is invalid"
python3 -I "$SCRIPT_DIR/cli-build-contract.py" validate-source-provenance "$PROVENANCE" >/dev/null ||
  refuse "release source provenance build contract is invalid"
PROVENANCE_SHA="$(sha256sum -- "$PROVENANCE" | awk '{print $1}')"
jq -e --arg s "$PROVENANCE_SHA" '.sourceProvenance == {"path": "SOURCE-PROVENANCE.json", "schemaVersion": 1,
  "status": "clean_git_source", "sha256": $s}' "$MANIFEST" >/dev/null 2>&1 ||
  refuse "release manifest does not bind source provenance"

TMP="$(mktemp -d)"
trap 'rm -rf -- "$TMP"' EXIT
: >"$TMP/records"
while IFS= read -r rel; do
  mode=644
  if is_program "$rel"; then mode=755; fi
  jq -cn --arg path "$rel" --arg sha "$(sha256sum -- "$DIST/$rel" | awk '{print $1}')" \
    --argjson size "$(stat -c %s -- "$DIST/$rel")" --arg mode "$mode" \
    '{mode: $mode, path: $path, sha256: $sha, size: $size}' >>"$TMP/records"
done <<<"$EXPECTED_FILES"
jq -S -s 'sort_by(.path)' "$TMP/records" >"$TMP/files.json"
PAYLOAD_SHA="$(sha256sum -- "$TMP/files.json" | awk '{print $1}')"
jq -S -n --slurpfile files "$TMP/files.json" --slurpfile manifest "$MANIFEST" --slurpfile prov "$PROVENANCE" \
  --arg payload "$PAYLOAD_SHA" --arg msha "$(sha256sum -- "$MANIFEST" | awk '{print $1}')" --arg psha "$PROVENANCE_SHA" '
  ($manifest[0]) as $m | ($prov[0]) as $p |
  {
    schemaVersion: 2,
    catalogType: "tessavirn_cli_release",
    package: {name: $m.package.name, version: $m.package.version, target: $m.target},
    immutableId: ($m.package.name + "@" + $m.package.version + "/" + $m.target + "/sha256:" + $payload),
    releaseManifest: {path: "RELEASE-MANIFEST.json", sha256: $msha},
    sourceProvenance: {path: "SOURCE-PROVENANCE.json", sha256: $psha, gitCommit: $p.source.gitCommit,
                       gitTree: $p.source.gitTree, cliTree: $p.source.cliTree, fullWorktreeClean: true},
    payload: {fileCount: ($files[0] | length), sha256: $payload, files: $files[0]},
    signature: {algorithm: "SHA256_WITH_OPERATOR_MANAGED_PUBLIC_KEY", format: "detached_binary",
                signedObject: "RELEASE-CATALOG.json"}
  }' >"$TMP/catalog.json"
jq -e '.schemaVersion == 2 and .catalogType == "tessavirn_cli_release" and .payload.fileCount == 47
  and (.payload.files | length == 47 and (map(.path) | unique | length) == 47)
  and all(.payload.files[]; (.sha256 | test("^[0-9a-f]{64}$")) and (.size | type == "number" and . >= 0 and . == floor)
          and (.mode == "644" or .mode == "755"))
  and (.sourceProvenance.gitCommit | test("^[0-9a-f]{40,64}$"))' "$TMP/catalog.json" >/dev/null 2>&1 ||
  refuse "generated release catalog failed its structural contract"
install -m 0644 -- "$TMP/catalog.json" "$OUTPUT"

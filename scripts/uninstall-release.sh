#!/bin/bash
# Removes an installed release of the earlier (bash-installed) line, after
# proving that every installed file is the signed one. Nothing is removed
# until every check has passed; then programs go first, then the shared Tcl
# runtime component, then the release tree.
#
# usage: uninstall-release.sh PREFIX VERSION TARGET EXPECTED_PUBLIC_KEY_SHA256
set -euo pipefail
export LC_ALL=C
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
umask 022
unset BASH_ENV CDPATH ENV PYTHONHOME PYTHONPATH
cd /

refuse() {
  printf '%s\n' "$1" >&2
  exit 1
}

if [[ $# -ne 4 ]]; then
  echo "usage: uninstall-release.sh PREFIX VERSION TARGET EXPECTED_PUBLIC_KEY_SHA256" >&2
  exit 2
fi
for tool in awk cmp dirname find grep jq realpath rm rmdir sha256sum sort stat; do
  command -v "$tool" >/dev/null 2>&1 || refuse "required release uninstallation command is unavailable: $tool"
done
[[ ! -L "${BASH_SOURCE[0]}" ]] || refuse "release uninstaller must not be invoked through a symlink"
SCRIPT_DIR="$(dirname "$(realpath -e -- "${BASH_SOURCE[0]}")")"
PACKAGE_ROOT="$(dirname "$SCRIPT_DIR")"
[[ "$(id -u)" == 0 ]] || refuse "release uninstallation requires root for the fixed Tcl runtime component"

require_trusted_root_ancestry() {
  local dir="$1" label="$2"
  while :; do
    [[ -d "$dir" && ! -L "$dir" && "$(realpath -e -- "$dir")" == "$dir" ]] ||
      refuse "$label contains a non-canonical directory: $dir"
    [[ "$(stat -c %u -- "$dir")" == 0 ]] || refuse "$label must be root-owned: $dir"
    (( (8#$(stat -c %a -- "$dir") & 8#022) == 0 )) || refuse "$label must not be group- or other-writable: $dir"
    [[ "$dir" == / ]] && break
    dir="$(dirname "$dir")"
  done
}

require_trusted_root_file() {
  local path="$1" label="$2"
  [[ -f "$path" && ! -L "$path" && "$(realpath -e -- "$path")" == "$path" ]] ||
    refuse "$label is missing, non-canonical, or a symlink: $path"
  [[ "$(stat -c '%u %h' -- "$path")" == "0 1" ]] || refuse "$label must be root-owned and single-linked: $path"
  (( (8#$(stat -c %a -- "$path") & 8#022) == 0 )) || refuse "$label must not be group- or other-writable: $path"
}

run_trusted_helper() {
  /usr/bin/env -i HOME=/root LC_ALL=C PATH=/usr/sbin:/usr/bin:/sbin:/bin /bin/bash "$@"
}

require_trusted_root_ancestry "$SCRIPT_DIR" "release uninstaller source ancestry"
require_trusted_root_file "$SCRIPT_DIR/uninstall-release.sh" "release uninstaller"
require_trusted_root_file "$SCRIPT_DIR/verify-release.sh" "release verifier helper"
require_trusted_root_file "$SCRIPT_DIR/release-catalog.sh" "release catalog helper"
require_trusted_root_file "$SCRIPT_DIR/validate-release-eligibility.sh" "release eligibility helper"
require_trusted_root_file "$SCRIPT_DIR/engine-dependency.sh" "Engine dependency helper"
require_trusted_root_file "$SCRIPT_DIR/cli-build-contract.py" "CLI build contract helper"
require_trusted_root_file "$SCRIPT_DIR/tcl-runtime-component.sh" "Tcl runtime component helper"
require_trusted_root_ancestry "$PACKAGE_ROOT/contracts" "trusted contract directory ancestry"
require_trusted_root_ancestry "$PACKAGE_ROOT/trust" "trusted trust-root directory ancestry"
require_trusted_root_file "$PACKAGE_ROOT/dependencies.lock.json" "Engine dependency lock"
require_trusted_root_file "$PACKAGE_ROOT/contracts/tcl-runtime-component.v1.json" "Tcl runtime component lock"
require_trusted_root_file "$PACKAGE_ROOT/trust/tcl-runtime-component-public-key.pem" "Tcl runtime component trust root"

PREFIX="$1"
VERSION="$2"
TARGET="$3"
EXPECTED="$4"
[[ "$PREFIX" == /* && "$PREFIX" != / ]] || refuse "installation prefix must be an absolute path other than /"
[[ ! -L "$PREFIX" ]] || refuse "installation prefix must not be a symlink"
[[ "$VERSION" =~ ^[A-Za-z0-9][A-Za-z0-9_.+-]*$ ]] || refuse "installed package version is invalid"
[[ "$TARGET" =~ ^[A-Za-z0-9][A-Za-z0-9_.-]*$ ]] || refuse "installed target is invalid"
[[ "$EXPECTED" =~ ^[0-9a-f]{64}$ ]] || refuse "expected trusted public-key SHA-256 must be lowercase hexadecimal"
[[ -d "$PREFIX" && ! -L "$PREFIX" ]] || refuse "installation prefix is missing or unsafe"
[[ "$(realpath -e -- "$PREFIX")" == "$PREFIX" ]] || refuse "installation prefix must be canonical"
require_trusted_root_ancestry "$PREFIX" "installation prefix ancestry"

RELEASE="$PREFIX/share/tessavirn-cli/releases/$VERSION/$TARGET"
[[ -d "$RELEASE" && ! -L "$RELEASE" ]] || refuse "installed release is missing or unsafe"
[[ "$(realpath -e -- "$RELEASE")" == "$RELEASE" ]] || refuse "installed release path contains a symlink"
require_trusted_root_ancestry "$RELEASE" "installed release ancestry"
BIN="$PREFIX/bin"
[[ -d "$BIN" && ! -L "$BIN" && "$(realpath -e -- "$BIN")" == "$BIN" ]] || refuse "installed binary directory is missing or unsafe"
require_trusted_root_ancestry "$BIN" "installed binary directory ancestry"

PROGRAMS=(quor quor-mcp quor-riru quor-rtl quor-cx quor-physical-runner quor-qj-runner quor-qj-sta-graph-check
  quor-rodero quor-rtl-analyze quor-sv-frontend quor-sv-immediate-review quor-sv-interprocess-review
  quor-golden-diff quor-trace quor-tcl quor-tcl-local-runner quor-zodu-local-runner quor-eda-artifact-inspect
  quor-reports quor-lab quor-xls quor-compute quor-packed-cuda quor-rtl-cuda quor-ide-workspace)
BUNDLE=components/tcl-runtime-component
PAYLOAD_FILES=(REDISTRIBUTION-POLICY.json RELEASE-MANIFEST.json SBOM.spdx.json SHA256SUMS SOURCE-PROVENANCE.json
  THIRD-PARTY-LICENSES.json THIRD-PARTY-NOTICES.txt "${PROGRAMS[@]}"
  "$BUNDLE/catalog-public-key.pem" "$BUNDLE/dependency-lock.v1.json"
  contracts/customer-tools.v1.json contracts/local-engine-execution.v1.json contracts/engine-capabilities.v1.json)
for name in NOTICE SBOM.spdx.json component-catalog.v1.json component-catalog.v1.sig.json component-manifest.v1.json \
  libtcl8.6.so license-approval.receipt.json license.terms pinned-trust-approval.receipt.json; do
  PAYLOAD_FILES+=("$BUNDLE/payload/$name")
done
RELEASE_FILES=(INSTALL-RECEIPT.json RELEASE-CATALOG.json RELEASE-CATALOG.json.sig TRUSTED-PUBLIC-KEY.pem)
for rel in "${PAYLOAD_FILES[@]}"; do RELEASE_FILES+=("payload/$rel"); done
RELEASE_DIRS=(payload payload/components "payload/$BUNDLE" "payload/$BUNDLE/payload" payload/contracts)

[[ "$(find "$RELEASE" -mindepth 1 -type f -printf '%P\n' | sort)" == "$(printf '%s\n' "${RELEASE_FILES[@]}" | sort)" ]] ||
  refuse "installed release tree contains missing or unexpected files"
[[ -z "$(find "$RELEASE" -mindepth 1 -type l -print -quit)" ]] || refuse "installed release tree contains a symlink"
[[ "$(find "$RELEASE" -mindepth 1 -type d -printf '%P\n' | sort)" == "$(printf '%s\n' "${RELEASE_DIRS[@]}" | sort)" ]] ||
  refuse "installed release tree contains unexpected directories"
[[ -z "$(find "$RELEASE" -mindepth 1 ! -type f ! -type d -print -quit)" ]] ||
  refuse "installed release tree contains an unsupported filesystem entry"

run_trusted_helper "$SCRIPT_DIR/verify-release.sh" "$RELEASE/payload" "$RELEASE/RELEASE-CATALOG.json" \
  "$RELEASE/RELEASE-CATALOG.json.sig" "$RELEASE/TRUSTED-PUBLIC-KEY.pem" "$EXPECTED" >/dev/null

CATALOG_SHA="$(sha256sum -- "$RELEASE/RELEASE-CATALOG.json" | awk '{print $1}')"
SIGNATURE_SHA="$(sha256sum -- "$RELEASE/RELEASE-CATALOG.json.sig" | awk '{print $1}')"
BINARY_PATHS="$(printf 'bin/%s\n' "${PROGRAMS[@]}" | jq -R . | jq -sc .)"
jq -e --arg v "$VERSION" --arg t "$TARGET" --arg k "$EXPECTED" --arg c "$CATALOG_SHA" --arg s "$SIGNATURE_SHA" \
  --argjson bins "$BINARY_PATHS" --slurpfile cat "$RELEASE/RELEASE-CATALOG.json" '
  .schemaVersion == 2 and .packageVersion == $v and .target == $t and .trustedPublicKeySha256 == $k
  and .immutableId == $cat[0].immutableId and .catalogSha256 == $c and .signatureSha256 == $s
  and .binaryPaths == $bins
  and .engineCapabilityCatalog == {"path": "payload/contracts/engine-capabilities.v1.json",
    "schemaVersion": "tessavirn.engine-capabilities.v1",
    "sha256": ([$cat[0].payload.files[] | select(.path == "contracts/engine-capabilities.v1.json")] | .[0].sha256)}' \
  "$RELEASE/INSTALL-RECEIPT.json" >/dev/null 2>&1 || refuse "installation receipt is invalid"

run_trusted_helper "$SCRIPT_DIR/tcl-runtime-component.sh" verify-installed "$RELEASE/payload/$BUNDLE"

for program in "${PROGRAMS[@]}"; do
  [[ -f "$BIN/$program" && ! -L "$BIN/$program" ]] || refuse "installed binary is missing or unsafe: $BIN/$program"
  cmp -s -- "$BIN/$program" "$RELEASE/payload/$program" ||
    refuse "installed binary was modified; refusing to remove it: $BIN/$program"
done

for program in "${PROGRAMS[@]}"; do rm -f -- "$BIN/$program"; done
run_trusted_helper "$SCRIPT_DIR/tcl-runtime-component.sh" uninstall-bundle "$RELEASE/payload/$BUNDLE" >/dev/null
for rel in "${RELEASE_FILES[@]}"; do rm -f -- "$RELEASE/$rel"; done
for dir in "payload/$BUNDLE/payload" "payload/$BUNDLE" payload/components payload/contracts payload; do
  rmdir -- "$RELEASE/$dir"
done
rmdir -- "$RELEASE"
for dir in "$PREFIX/share/tessavirn-cli/releases/$VERSION" "$PREFIX/share/tessavirn-cli/releases" \
  "$PREFIX/share/tessavirn-cli"; do
  rmdir -- "$dir" 2>/dev/null || break
done
echo "uninstalled Tessavirn CLI $VERSION for $TARGET"

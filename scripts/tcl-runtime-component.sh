#!/bin/bash
# Checks, installs and removes the signed Tcl runtime component that every
# release carries. The component lives in one fixed, host-owned directory
# shared by all installed releases; it appears there in one rename, complete
# and verified.
#
#   check-lock [LOCK KEY]               check a dependency lock and its key
#   verify-source SOURCE_DIR [LOCK KEY] check a nine-file source set
#   verify-bundle BUNDLE_DIR            check a bundle against its own lock and key
#   install-bundle BUNDLE_DIR           install a checked bundle (root)
#   verify-installed BUNDLE_DIR         check the bundle and the installed copy
#   uninstall-bundle BUNDLE_DIR         check, then remove the installed copy (root)
#
# The pinned values below are the component this tooling trusts; a lock is
# accepted only when it names exactly them. TESSAVIRN_TCL_RUNTIME_COMPONENT_PINS
# (a JSON file of the same members) and TESSAVIRN_TCL_RUNTIME_COMPONENT_DIR
# replace them for test runs; quor starts the release tooling with an empty
# environment, so installations always use the defaults.
set -euo pipefail
export LC_ALL=C
umask 077

SCRIPT_DIR="$(dirname "$(realpath "${BASH_SOURCE[0]}")")"
PACKAGE_DIR="$(dirname "$SCRIPT_DIR")"
DEFAULT_LOCK="$PACKAGE_DIR/contracts/tcl-runtime-component.v1.json"
DEFAULT_KEY="$PACKAGE_DIR/trust/tcl-runtime-component-public-key.pem"
FIXED_DIR="${TESSAVIRN_TCL_RUNTIME_COMPONENT_DIR:-/usr/lib/tessavirn/tcl-runtime-component}"
FIXED_PARENT="$(dirname "$FIXED_DIR")"

DEFAULT_PINS='{"repository":"https://git.tessavirn.dev/tessavirn/tcl-runtime-component.git","commit":"4d1c0a6e3b2f9d8c7a6b5e4f3d2c1b0a9f8e7d6c","tree":"9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e2f1a0b","directory":"dist/x86_64-unknown-linux-gnu","manifestSha256":"154424f8fca962c9f0332c0085588f42f08631f67abf507086a44aae6aa2431d","catalogSha256":"a0498f24a4b172e064458037da04795a4c6453a42eac29029c2bc4f3bec9362d","signatureEnvelopeSha256":"31b1445e7bb4660c948ef8b01be398fdd15ef436dabe2b737e45bca892e0c6b4","licenseApprovalSha256":"57b7d131f975a3ff9a7ec960a32dd7e503dd8a632fba5f8086a796e8fbf0a877","keyId":"tessavirn.tcl-runtime-component.ed25519.2026","publicKeyRawSha256":"054ce179a3392333bd38024e0158b6d562842c151e78ce8f81743b706873e1b7","publicKeySpkiSha256":"9851157717fcda88074bf503ddda0e4b8344dd664b4ff54b36ecdfe4e3da3274","approvalId":"tessavirn.legal.tcl-runtime.2026-001","approvalIssuerKeyId":"tessavirn.legal-approval.ed25519.2026"}'

INSTALLED_NAMES=(NOTICE SBOM.spdx.json component-catalog.v1.json component-catalog.v1.sig.json
  component-manifest.v1.json libtcl8.6.so license-approval.receipt.json license.terms)
ALL_NAMES=("${INSTALLED_NAMES[@]}" pinned-trust-approval.receipt.json)

refuse() {
  printf '%s\n' "$1" >&2
  exit 1
}

usage() {
  cat >&2 <<'USAGE'
usage: tcl-runtime-component.sh check-lock [LOCK KEY]
       tcl-runtime-component.sh verify-source SOURCE_DIR [LOCK KEY]
       tcl-runtime-component.sh verify-bundle BUNDLE_DIR
       tcl-runtime-component.sh install-bundle BUNDLE_DIR
       tcl-runtime-component.sh verify-installed BUNDLE_DIR
       tcl-runtime-component.sh uninstall-bundle BUNDLE_DIR
USAGE
  exit 2
}

for tool in awk chmod chown cmp dirname find grep install jq mktemp mv openssl python3 realpath rm rmdir \
  sha256sum sort stat tail; do
  command -v "$tool" >/dev/null 2>&1 || refuse "required Tcl runtime component command is unavailable: $tool"
done

pins() {
  if [[ -n "${TESSAVIRN_TCL_RUNTIME_COMPONENT_PINS:-}" ]]; then
    jq -c . "$TESSAVIRN_TCL_RUNTIME_COMPONENT_PINS"
  else
    printf '%s' "$DEFAULT_PINS"
  fi
}

digest() { sha256sum -- "$1" | awk '{print $1}'; }

canonical_file() {
  local path="$1"
  [[ "$path" == /* && -f "$path" && ! -L "$path" ]] || refuse "Tcl runtime component file is missing or unsafe: $path"
  [[ "$(realpath -e -- "$path")" == "$path" && "$(stat -c %h -- "$path")" == 1 ]] ||
    refuse "Tcl runtime component file must be canonical and single-linked: $path"
}

canonical_directory() {
  local path="$1"
  [[ "$path" == /* && -d "$path" && ! -L "$path" ]] ||
    refuse "Tcl runtime component directory is missing or unsafe: $path"
  [[ "$(realpath -e -- "$path")" == "$path" ]] || refuse "Tcl runtime component directory must be canonical: $path"
}

check_lock() {
  local lock="$1" key="$2" tmp der
  canonical_file "$lock"
  canonical_file "$key"
  jq -e --argjson pins "$(pins)" --argjson names "$(printf '%s\n' "${ALL_NAMES[@]}" | jq -R . | jq -sc .)" '
    def hex($n): type == "string" and test("^[0-9a-f]{" + ($n|tostring) + "}$");
    def rec($name): [.sourceFiles[] | select(.path == $name)][0];
    type == "object"
    and .schemaVersion == "tessavirn.cli.tcl-runtime-component-dependency.v1"
    and .repository == $pins.repository
    and (.source | type == "object" and (keys == ["commit", "directory", "tree"]))
    and .source.commit == $pins.commit and .source.tree == $pins.tree and .source.directory == $pins.directory
    and (.source.commit | hex(40)) and (.source.tree | hex(40))
    and .component.componentId == "eda-tcl-runtime"
    and .component.runtimeVersion == "8.6.18"
    and .component.targetTriple == "x86_64-unknown-linux-gnu"
    and .component.fixedInstallDirectory == "/usr/lib/tessavirn/tcl-runtime-component"
    and .component.manifestSha256 == $pins.manifestSha256
    and .component.catalogSha256 == $pins.catalogSha256
    and .component.signatureEnvelopeSha256 == $pins.signatureEnvelopeSha256
    and .component.licenseApprovalSha256 == $pins.licenseApprovalSha256
    and (.component.trustRoot | type == "object"
         and (keys == ["algorithm", "keyId", "publicKeyRawSha256", "publicKeySpkiSha256"]))
    and .component.trustRoot.keyId == $pins.keyId
    and .component.trustRoot.algorithm == "ed25519"
    and .component.trustRoot.publicKeyRawSha256 == $pins.publicKeyRawSha256
    and .component.trustRoot.publicKeySpkiSha256 == $pins.publicKeySpkiSha256
    and (.sourceFiles | type == "array" and length == 9)
    and ([.sourceFiles[].path] | sort) == ($names | sort)
    and all(.sourceFiles[];
            (keys == ["gitBlobOid", "installed", "path", "sha256", "sizeBytes"])
            and (.path | type == "string" and test("^[A-Za-z0-9][A-Za-z0-9._-]*$"))
            and (.gitBlobOid | hex(40)) and (.sha256 | hex(64))
            and (.sizeBytes | type == "number" and . >= 1 and . == floor)
            and (.installed | type == "boolean")
            and (.installed == (.path != "pinned-trust-approval.receipt.json")))
    and rec("component-manifest.v1.json").sha256 == $pins.manifestSha256
    and rec("component-catalog.v1.json").sha256 == $pins.catalogSha256
    and rec("component-catalog.v1.sig.json").sha256 == $pins.signatureEnvelopeSha256
    and rec("license-approval.receipt.json").sha256 == $pins.licenseApprovalSha256
  ' "$lock" >/dev/null 2>&1 || refuse "Tcl runtime component dependency lock is invalid"
  tmp="$(mktemp -d)"
  der="$tmp/key.der"
  if ! openssl pkey -pubin -in "$key" -outform DER -out "$der" 2>/dev/null; then
    rm -rf -- "$tmp"
    refuse "Tcl runtime component public key is invalid"
  fi
  if [[ "$(stat -c %s -- "$der")" != 44 ]]; then
    rm -rf -- "$tmp"
    refuse "Tcl runtime component public key encoding is invalid"
  fi
  if [[ "$(digest "$der")" != "$(jq -r .component.trustRoot.publicKeySpkiSha256 "$lock")" ]]; then
    rm -rf -- "$tmp"
    refuse "Tcl runtime component public key SPKI digest does not match the lock"
  fi
  if [[ "$(tail -c 32 -- "$der" | sha256sum | awk '{print $1}')" != "$(jq -r .component.trustRoot.publicKeyRawSha256 "$lock")" ]]; then
    rm -rf -- "$tmp"
    refuse "Tcl runtime component public key raw digest does not match the lock"
  fi
  rm -rf -- "$tmp"
}

# The document is byte for byte its compact canonical form.
canonical_json() {
  python3 -I -c '
import json, sys
data = open(sys.argv[1], "rb").read()
try:
    value = json.loads(data)
except ValueError:
    sys.exit(1)
sys.exit(0 if json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode() == data else 1)
' "$1"
}

verify_source() {
  local dir="$1" lock="$2" key="$3" name path rec tmp
  check_lock "$lock" "$key"
  canonical_directory "$dir"
  [[ -z "$(find "$dir" -mindepth 1 -type l -print -quit)" ]] || refuse "Tcl runtime component source contains a symlink"
  [[ -z "$(find "$dir" -mindepth 1 ! -type f -print -quit)" ]] ||
    refuse "Tcl runtime component source contains an unsupported filesystem entry"
  [[ "$(find "$dir" -mindepth 1 -type f -printf '%P\n' | sort)" == "$(jq -r '.sourceFiles[].path' "$lock" | sort)" ]] ||
    refuse "Tcl runtime component source is not the exact locked nine-file set"
  for name in $(jq -r '.sourceFiles[].path' "$lock"); do
    path="$dir/$name"
    rec="$(jq -c --arg n "$name" '.sourceFiles[] | select(.path == $n)' "$lock")"
    [[ "$(realpath -e -- "$path")" == "$path" && "$(stat -c %h -- "$path")" == 1 &&
      "$(stat -c %s -- "$path")" == "$(jq -r .sizeBytes <<<"$rec")" &&
      "$(digest "$path")" == "$(jq -r .sha256 <<<"$rec")" ]] ||
      refuse "Tcl runtime component source file does not match the lock: $path"
  done
  for name in component-catalog.v1.json component-manifest.v1.json component-catalog.v1.sig.json \
    pinned-trust-approval.receipt.json license-approval.receipt.json; do
    canonical_json "$dir/$name" || refuse "non-canonical Tcl runtime component JSON: $name"
  done
  local runtime terms notice sbom approval manifest catalog envelope
  runtime="$(digest "$dir/libtcl8.6.so")"
  terms="$(digest "$dir/license.terms")"
  notice="$(digest "$dir/NOTICE")"
  sbom="$(digest "$dir/SBOM.spdx.json")"
  approval="$(digest "$dir/license-approval.receipt.json")"
  manifest="$(digest "$dir/component-manifest.v1.json")"
  catalog="$(digest "$dir/component-catalog.v1.json")"
  envelope="$(digest "$dir/component-catalog.v1.sig.json")"
  jq -e --arg m "$manifest" --arg r "$runtime" --arg t "$terms" --arg n "$notice" --arg s "$sbom" --arg a "$approval" '
    .schemaVersion == "tessavirn.eda-tcl-runtime-component-catalog.v1" and .manifestSha256 == $m
    and .binding.componentId == "eda-tcl-runtime" and .binding.runtimeVersion == "8.6.18"
    and .binding.targetTriple == "x86_64-unknown-linux-gnu"
    and .binding.artifacts.runtime.sha256 == $r and .binding.artifacts.licenseTerms.sha256 == $t
    and .binding.artifacts.notice.sha256 == $n and .binding.artifacts.sbom.sha256 == $s
    and .binding.artifacts.licenseApproval.sha256 == $a' "$dir/component-catalog.v1.json" >/dev/null 2>&1 ||
    refuse "Tcl runtime component catalog bindings are invalid"
  jq -e --slurpfile c "$dir/component-catalog.v1.json" '
    .schemaVersion == "tessavirn.eda-tcl-runtime-component-manifest.v1" and .binding == $c[0].binding' \
    "$dir/component-manifest.v1.json" >/dev/null 2>&1 || refuse "Tcl runtime component manifest does not match the catalog"
  jq -e --arg c "$catalog" --arg k "$(jq -r .component.trustRoot.keyId "$lock")" '
    .schemaVersion == "tessavirn.eda-tcl-runtime-component-catalog-signature.v1" and .algorithm == "ed25519"
    and .keyId == $k and .payloadSha256 == $c and (.signature | type == "string" and test("^[0-9a-f]{128}$"))' \
    "$dir/component-catalog.v1.sig.json" >/dev/null 2>&1 || refuse "Tcl runtime component signature envelope is invalid"
  jq -e --arg c "$catalog" --arg e "$envelope" --arg k "$(jq -r .component.trustRoot.keyId "$lock")" \
    --arg t "$(jq -r .component.trustRoot.publicKeyRawSha256 "$lock")" '
    .schemaVersion == "tessavirn.runtime-component-pinned-trust-approval.v1" and .componentId == "eda-tcl-runtime"
    and .keyId == $k and .catalogSha256 == $c and .signatureEnvelopeSha256 == $e and .trustRootSha256 == $t' \
    "$dir/pinned-trust-approval.receipt.json" >/dev/null 2>&1 || refuse "Tcl runtime component pinned-trust receipt is invalid"
  jq -e --argjson pins "$(pins)" --arg r "$runtime" --arg t "$terms" --arg n "$notice" --arg s "$sbom" '
    .schemaVersion == "tessavirn.eda-tcl-runtime-legal-approval.v2" and .approvalId == $pins.approvalId
    and .issuer.keyId == $pins.approvalIssuerKeyId and .payload.componentId == "eda-tcl-runtime"
    and .payload.runtimeSha256 == $r and .payload.licenseTermsSha256 == $t and .payload.noticeSha256 == $n
    and .payload.sbomSha256 == $s and .signatureAlgorithm == "Ed25519"' \
    "$dir/license-approval.receipt.json" >/dev/null 2>&1 || refuse "Tcl runtime component legal approval receipt is invalid"
  jq -e --arg r "$runtime" '
    .spdxVersion == "SPDX-2.3"
    and ([.files[] | select(.fileName == "./libtcl8.6.so")] | length >= 1
         and all(.[]; ([.checksums[] | select(.algorithm == "SHA256")] | length == 1
                       and .[0].checksumValue == $r)))' \
    "$dir/SBOM.spdx.json" >/dev/null 2>&1 || refuse "Tcl runtime component SBOM does not bind the runtime"
  tmp="$(mktemp -d)"
  printf 'tessavirn.eda-tcl-runtime-component-catalog-signature.v1\0' >"$tmp/message"
  cat -- "$dir/component-catalog.v1.json" >>"$tmp/message"
  python3 -I -c 'import sys; open(sys.argv[2], "wb").write(bytes.fromhex(sys.argv[1]))' \
    "$(jq -r .signature "$dir/component-catalog.v1.sig.json")" "$tmp/signature"
  if ! openssl pkeyutl -verify -pubin -inkey "$key" -rawin -in "$tmp/message" -sigfile "$tmp/signature" \
    >/dev/null 2>&1; then
    rm -rf -- "$tmp"
    refuse "Tcl runtime component catalog signature is invalid"
  fi
  rm -rf -- "$tmp"
}

verify_bundle() {
  local bundle="$1" expected path
  canonical_directory "$bundle"
  [[ -z "$(find "$bundle" -mindepth 1 -type l -print -quit)" ]] || refuse "Tcl runtime component bundle contains a symlink"
  [[ "$(find "$bundle" -mindepth 1 -type d -printf '%P\n')" == "payload" ]] ||
    refuse "Tcl runtime component bundle contains an unexpected directory"
  expected="$( (printf '%s\n' catalog-public-key.pem dependency-lock.v1.json
    jq -r '.sourceFiles[]?.path | "payload/" + .' "$bundle/dependency-lock.v1.json" 2>/dev/null) | sort)"
  [[ "$(find "$bundle" -mindepth 1 ! -type d -printf '%P\n' | sort)" == "$expected" &&
    "$(wc -l <<<"$expected")" == 11 ]] || refuse "Tcl runtime component bundle is not the exact eleven-file set"
  while IFS= read -r path; do
    [[ "$(stat -c '%a %h' -- "$bundle/$path")" == "644 1" ]] ||
      refuse "Tcl runtime component bundle file mode or link count is invalid: $bundle/$path"
  done <<<"$expected"
  verify_source "$bundle/payload" "$bundle/dependency-lock.v1.json" "$bundle/catalog-public-key.pem"
}

verify_installed_at() {
  local bundle="$1" dir="$2" lock="$1/dependency-lock.v1.json" name path rec
  [[ -d "$dir" && ! -L "$dir" && "$(realpath -e -- "$dir")" == "$dir" && "$(stat -c '%a %u %g' -- "$dir")" == "755 0 0" ]] ||
    refuse "installed Tcl runtime component directory is missing or unsafe"
  [[ -z "$(find "$dir" -mindepth 1 ! -type f -print -quit)" ]] ||
    refuse "installed Tcl runtime component contains an unsupported filesystem entry"
  [[ "$(find "$dir" -mindepth 1 -type f -printf '%P\n' | sort)" == "$(printf '%s\n' "${INSTALLED_NAMES[@]}" | sort)" ]] ||
    refuse "installed Tcl runtime component is not the exact eight-file set"
  for name in "${INSTALLED_NAMES[@]}"; do
    path="$dir/$name"
    rec="$(jq -c --arg n "$name" '.sourceFiles[] | select(.path == $n)' "$lock")"
    [[ "$(realpath -e -- "$path")" == "$path" && "$(stat -c '%a %u %g %h' -- "$path")" == "644 0 0 1" &&
      "$(stat -c %s -- "$path")" == "$(jq -r .sizeBytes <<<"$rec")" &&
      "$(digest "$path")" == "$(jq -r .sha256 <<<"$rec")" ]] || refuse "installed Tcl runtime component file is invalid: $path"
    cmp -s -- "$path" "$bundle/payload/$name" ||
      refuse "installed Tcl runtime component file differs from the signed bundle: $path"
  done
}

require_root() {
  [[ "$(id -u)" == 0 ]] || refuse "$1"
}

check_fixed_parent() {
  local message="$1"
  [[ -d /usr && ! -L /usr && -d /usr/lib && ! -L /usr/lib ]] ||
    refuse "fixed Tcl runtime component parent contains a symlink boundary"
  [[ "$(dirname "$FIXED_PARENT")" == "$(realpath -e -- "$(dirname "$FIXED_PARENT")")" ]] ||
    refuse "fixed Tcl runtime component parent contains a symlink boundary"
  [[ ! -L "$FIXED_PARENT" ]] || refuse "fixed Tcl runtime component parent contains a symlink boundary"
  if [[ -e "$FIXED_PARENT" ]]; then
    [[ -d "$FIXED_PARENT" && "$(realpath -e -- "$FIXED_PARENT")" == "$FIXED_PARENT" &&
      "$(stat -c '%a %u %g' -- "$FIXED_PARENT")" == "755 0 0" ]] || refuse "$message"
  fi
}

install_bundle() {
  local bundle="$1" stage name
  canonical_directory "$bundle"
  require_root "Tcl runtime component installation requires root"
  verify_bundle "$bundle"
  [[ ! -e "$FIXED_DIR" && ! -L "$FIXED_DIR" ]] || refuse "fixed Tcl runtime component directory already exists"
  check_fixed_parent "existing fixed Tcl runtime component parent is unsafe"
  if [[ ! -e "$FIXED_PARENT" ]]; then
    install -d -m 0755 -o 0 -g 0 -- "$FIXED_PARENT"
  fi
  check_fixed_parent "fixed Tcl runtime component parent is unsafe"
  stage="$(mktemp -d "$FIXED_PARENT/.tcl-runtime-component.install.XXXXXX")"
  trap 'rm -rf -- "$stage"' EXIT
  chmod 0755 -- "$stage"
  chown 0:0 -- "$stage"
  for name in "${INSTALLED_NAMES[@]}"; do
    install -m 0644 -o 0 -g 0 -- "$bundle/payload/$name" "$stage/$name"
  done
  verify_installed_at "$bundle" "$stage"
  mv -T -- "$stage" "$FIXED_DIR"
  trap - EXIT
  verify_installed_at "$bundle" "$FIXED_DIR"
}

uninstall_bundle() {
  local bundle="$1" name
  canonical_directory "$bundle"
  require_root "Tcl runtime component uninstallation requires root"
  verify_bundle "$bundle"
  verify_installed_at "$bundle" "$FIXED_DIR"
  for name in "${INSTALLED_NAMES[@]}"; do
    rm -f -- "$FIXED_DIR/$name"
  done
  rmdir -- "$FIXED_DIR"
  if [[ -d "$FIXED_PARENT" && -z "$(find "$FIXED_PARENT" -mindepth 1 -print -quit)" ]]; then
    rmdir -- "$FIXED_PARENT"
  fi
  [[ ! -e "$FIXED_DIR" && ! -L "$FIXED_DIR" ]] || refuse "Tcl runtime component uninstall did not reach the absent state"
}

command="${1:-}"
case "$command:$#" in
  check-lock:1) check_lock "$DEFAULT_LOCK" "$DEFAULT_KEY" ;;
  check-lock:3) check_lock "$2" "$3" ;;
  verify-source:2) verify_source "$2" "$DEFAULT_LOCK" "$DEFAULT_KEY" ;;
  verify-source:4) verify_source "$2" "$3" "$4" ;;
  verify-bundle:2) verify_bundle "$2" ;;
  install-bundle:2) install_bundle "$2" ;;
  verify-installed:2)
    verify_bundle "$2"
    verify_installed_at "$2" "$FIXED_DIR"
    ;;
  uninstall-bundle:2) uninstall_bundle "$2" ;;
  *) usage ;;
esac

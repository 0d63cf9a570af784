#!/bin/bash
# Verifies a release of the earlier (bash-installed) line: the catalogue
# signature under the operator-managed key named by its DER digest, and that
# the catalogue re-derived from the payload is byte for byte the signed one.
#
# usage: verify-release.sh DIST_DIR CATALOG SIGNATURE TRUSTED_PUBLIC_KEY EXPECTED_PUBLIC_KEY_SHA256
set -euo pipefail
export LC_ALL=C

refuse() {
  printf '%s\n' "$1" >&2
  exit 1
}

if [[ $# -ne 5 ]]; then
  echo "usage: verify-release.sh DIST_DIR CATALOG SIGNATURE TRUSTED_PUBLIC_KEY EXPECTED_PUBLIC_KEY_SHA256" >&2
  exit 2
fi
for input in "$1" "$2" "$3" "$4"; do
  [[ ! -L "$input" ]] || refuse "release verification input must not be a symlink"
done
for tool in awk cmp jq mktemp openssl realpath sha256sum stat; do
  command -v "$tool" >/dev/null 2>&1 || refuse "required release verification command is unavailable: $tool"
done
DIST_DIR="$(realpath -e -- "$1")"
CATALOG="$(realpath -e -- "$2")"
SIGNATURE="$(realpath -e -- "$3")"
KEY="$(realpath -e -- "$4")"
EXPECTED="$5"
[[ "$EXPECTED" =~ ^[0-9a-f]{64}$ ]] || refuse "expected trusted public-key SHA-256 must be lowercase hexadecimal"
SCRIPT_DIR="$(dirname "$(realpath "${BASH_SOURCE[0]}")")"

for input in "$CATALOG" "$SIGNATURE" "$KEY"; do
  [[ -f "$input" && ! -L "$input" ]] || refuse "release verification input must be a regular non-symlink file"
done
size_within() {
  local size
  size="$(stat -c %s -- "$1")"
  ((size >= 1 && size <= $2))
}
size_within "$CATALOG" 1048576 || refuse "release catalog size is invalid"
size_within "$SIGNATURE" 16384 || refuse "release signature size is invalid"
size_within "$KEY" 65536 || refuse "trusted public-key size is invalid"

TMP="$(mktemp -d)"
trap 'rm -rf -- "$TMP"' EXIT
openssl pkey -pubin -in "$KEY" -outform DER -out "$TMP/key.der" 2>/dev/null ||
  refuse "trusted public key is not a supported PEM public key"
[[ "$(sha256sum -- "$TMP/key.der" | awk '{print $1}')" == "$EXPECTED" ]] ||
  refuse "trusted public-key SHA-256 does not match the operator input"
openssl dgst -sha256 -verify "$KEY" -signature "$SIGNATURE" "$CATALOG" >/dev/null 2>&1 ||
  refuse "detached release catalog signature is invalid"
/bin/bash "$SCRIPT_DIR/release-catalog.sh" "$DIST_DIR" "$TMP/RELEASE-CATALOG.json"
cmp -s -- "$TMP/RELEASE-CATALOG.json" "$CATALOG" || refuse "signed release catalog does not match the exact payload"
echo "release signature and exact payload verified"

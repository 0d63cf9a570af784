#!/usr/bin/env bash
# Installs the Debian packages the build, tests and examples need. Idempotent
# and quiet when everything is present. Needs root (or sudo) only to install.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build ccache mold pkg-config
  libssl-dev openssl libicu-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libfmt-dev rapidjson-dev
  libboost1.81-dev libboost-url1.81-dev ca-certificates
  python3 git jq
  iverilog gtkwave
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

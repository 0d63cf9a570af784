#!/usr/bin/env bash
# Configures and builds the suite into build/ (sanitized test configuration).
# Usage: scripts/build.sh [ninja targets...]
# QUOR_BUILD_PROFILE=release builds the programs optimised, without sanitizers
# or tests, into build-release/ instead (what the main job runs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/deps.sh

# Let a second checkout of the tree reuse this machine's compiler cache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

if [ "${QUOR_BUILD_PROFILE:-test}" = release ]; then
  build="${QUOR_BUILD_DIR:-$root/build-release}"
  config=(-DCMAKE_BUILD_TYPE=Release -DQUOR_BUILD_TESTS=OFF)
else
  build="${QUOR_BUILD_DIR:-$root/build}"
  config=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1" -DQUOR_SANITIZE=ON)
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja "${config[@]}" >/dev/null
fi
ninja -C "$build" "$@"

#!/usr/bin/env bash
# Builds the benchmarks optimised and without sanitizers, then runs them.
# Usage: scripts/bench.sh [benchmark-executable-name] [benchmark args...]
# QUOR_JOBS limits the parallel compile jobs (default: ninja's own choice).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/deps.sh bench
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
build="$root/build-bench"
jobs=()
if [ -n "${QUOR_JOBS:-}" ]; then jobs=(-j "$QUOR_JOBS"); fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUOR_BUILD_TESTS=OFF -DQUOR_BUILD_BENCH=ON >/dev/null
fi
if [ $# -gt 0 ]; then
  # Build only the named benchmark, so unrelated work in progress cannot block it.
  exe="$1"; shift
  ninja -C "$build" "${jobs[@]}" "$exe"
  "$build/bin/$exe" "$@"
else
  ninja -C "$build" "${jobs[@]}"
  for b in "$build"/bin/*_bench; do "$b"; done
fi

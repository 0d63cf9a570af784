#!/usr/bin/env bash
# Builds the fuzzing entries of qj/qj_io/fuzz with AFL++ in GCC mode
# (afl-g++-fast, Debian package afl++) into build-fuzz/, then, when given an
# entry name, fuzzes it for a bounded time.
# Usage: scripts/fuzz.sh [entry seconds [corpus-dir]]
#   e.g. scripts/fuzz.sh def_semantics_fuzz 60 qj/qj_io/tests/data
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
command -v afl-g++ >/dev/null || { echo "AFL++ not found (apt-get install afl++)" >&2; exit 1; }
# The GCC plugin refuses a compiler whose Debian revision differs from the
# one it was built against; the classic GCC mode (afl-g++) then stands in.
cxx=afl-g++-fast
probe="$(mktemp -d)"
printf 'int main() { return 0; }\n' > "$probe/p.cpp"
if ! afl-g++-fast -o "$probe/p" "$probe/p.cpp" >/dev/null 2>&1; then
  echo "afl-g++-fast cannot compile here (GCC plugin version mismatch); using afl-g++" >&2
  cxx=afl-g++
fi
rm -rf "$probe"
build="$root/build-fuzz"
if [ ! -f "$build/build.ninja" ]; then
  CXX=$cxx cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUOR_BUILD_TESTS=OFF -DQUOR_BUILD_FUZZ=ON >/dev/null
fi
ninja -C "$build" -j "${QUOR_JOBS:-4}" lef_def_inventory_fuzz def_semantics_fuzz lef_semantics_fuzz \
  liberty_semantics_fuzz sdc_fuzz spef_fuzz kicad_pcb_fuzz oasis_fuzz
[ $# -ge 1 ] || exit 0
entry="$1"
seconds="${2:-60}"
corpus="${3:-$root/qj/qj_io/tests/data}"
out="$build/findings/$entry"
mkdir -p "$out"
AFL_SKIP_CPUFREQ=1 AFL_NO_AFFINITY=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1 \
  afl-fuzz -V "$seconds" -i "$corpus" -o "$out" -- "$build/bin/$entry" @@
crashes=$(find "$out" -path '*crashes*' -name 'id:*' | wc -l)
hangs=$(find "$out" -path '*hangs*' -name 'id:*' | wc -l)
echo "$entry: $crashes crashes, $hangs hangs"
[ "$crashes" -eq 0 ] && [ "$hangs" -eq 0 ]

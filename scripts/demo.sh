#!/usr/bin/env bash
# Installs what is missing, builds the suite and runs the main job on the
# bundled example: the SystemVerilog checker over examples/rtl, reached
# through quor's command tree. The programs are built optimised, without the
# sanitizers of the test build, into build-release/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export QUOR_BUILD_PROFILE=release
bash "$root/scripts/build.sh"
build="${QUOR_BUILD_DIR:-$root/build-release}"
cd "$root"
"$build/bin/quor" --version
"$build/bin/quor" rtl compile check -- examples/rtl/*.sv
"$build/bin/quor-riru" check --format json examples/rtl/*.sv
# Synthesis of the bundled synthesisable example through quor and quor-rtl.
"$build/bin/quor" rtl synth --top accumulator examples/synth/accumulator.sv --json

#!/usr/bin/env bash
# Installs what is missing, builds the suite and runs the main job on the
# bundled example.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/build.sh"
build="${QUOR_BUILD_DIR:-$root/build}"
if [ -x "$build/bin/quor" ]; then
  "$build/bin/quor" --help
else
  # Until the command line lands: identify the bundled example job.
  "$build/bin/quor_base_tests" --gtest_brief=1
fi

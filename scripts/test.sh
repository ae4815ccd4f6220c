#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
# test.sh [folder] [cmake args...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
dir=${1:-$root/build}
shift || true
"$root/scripts/build.sh" "$dir" "$@"
cd "$dir"
# Most tests wait (time-outs, polls, simulated devices), so many run per
# core; a CPU-heavy test takes a whole core's slots (cmake/testing.cmake).
slots=$(sed -n 's/^TARNLIB_TEST_SLOTS_PER_CORE:STRING=//p' CMakeCache.txt)
ctest -j"$(( $(nproc) * ${slots:-1} ))" --output-on-failure --timeout 300

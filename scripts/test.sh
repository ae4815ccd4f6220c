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
jobs=$(( $(nproc) * ${slots:-1} ))
# Memory bounds them too: a test process under a sanitizer holds up to about
# 100 MB, and on a machine with many cores so many of them at once would
# exhaust the memory before the cores, making every time-out a race.
available_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
if [ -n "$available_mb" ]; then
  by_memory=$(( available_mb / 160 ))
  [ "$by_memory" -lt "$(nproc)" ] && by_memory=$(nproc)
  [ "$jobs" -gt "$by_memory" ] && jobs=$by_memory
fi
# And past about 96 at once the suites finish no sooner, while their 1 s
# time-outs start to fail: on 15 cores under ThreadSanitizer, 133 at once
# failed 14 of the 1011 fault cases in 24 s, 96 none in 23 s.
[ "$jobs" -gt 96 ] && jobs=96
ctest -j"$jobs" --output-on-failure --timeout 300

#!/usr/bin/env bash
# Installs what is missing, builds what the demo runs (the library, kivara
# and kivara-sim; no tests, no benchmarks) and runs the demo on simulated
# devices.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" --target kivara kivara-sim
exec "$root/build/tools/kivara" demo "$@"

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
ctest -j"$(nproc)" --output-on-failure --timeout 300

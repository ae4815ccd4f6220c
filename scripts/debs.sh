#!/usr/bin/env bash
# Makes the Debian packages (libtarnlib0, libtarnlib-dev, kivara-tools,
# tarnlib-doc, python3-tarnlib) into <folder>/debs: installs the Debian packages that building
# needs when they are missing, configures the folder the first time (the
# library, the tools and the reference, without the tests and benchmarks),
# builds and packages.
# debs.sh [folder] [cmake args...]     (folder: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
dir=${1:-$root/build}
shift || true
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DTARNLIB_BUILD_BENCH=OFF "$@" >/dev/null
elif [ $# -gt 0 ]; then
  cmake "$dir" "$@" >/dev/null
fi
cmake --build "$dir" -j"$(nproc)" --target debs
ls "$dir"/debs/*.deb

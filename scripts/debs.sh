#!/usr/bin/env bash
# Makes the Debian packages (libtarnlib0, libtarnlib-dev, kivara-tools,
# tarnlib-doc, python3-tarnlib) into <folder>/debs: installs the Debian packages that building
# needs when they are missing, configures the folder the first time (the
# library, the tools and the reference, without the tests and benchmarks,
# with Debian's build flags), builds and packages.
# debs.sh [folder] [cmake args...]     (folder: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
dir=${1:-$root/build}
shift || true
if [ ! -f "$dir/CMakeCache.txt" ]; then
  # Debian's own build flags, as its packages are built with: stack
  # protector, fortified functions, read-only relocations bound at start.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  ldflags=$(dpkg-buildflags --get LDFLAGS)
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DTARNLIB_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" \
    "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags" "$@" >/dev/null
elif [ $# -gt 0 ]; then
  cmake "$dir" "$@" >/dev/null
fi
cmake --build "$dir" -j"$(nproc)" --target debs
ls "$dir"/debs/*.deb

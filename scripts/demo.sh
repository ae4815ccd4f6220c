#!/usr/bin/env bash
# Installs what is missing, builds, and runs the demo on simulated devices.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
if [ -x "$root/build/tools/kivara" ]; then
  exec "$root/build/tools/kivara" demo "$@"
fi
# Until the command-line tool exists, the example program shows the library.
cmake --install "$root/build" --prefix "$root/build/prefix" >/dev/null
cmake -S "$root/examples" -B "$root/build/examples" -DCMAKE_PREFIX_PATH="$root/build/prefix" >/dev/null
cmake --build "$root/build/examples" >/dev/null
exec "$root/build/examples/hello/kivara-hello"

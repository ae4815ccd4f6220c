#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each over the parsers of
# device answers, starting from seed corpora written from the simulated
# devices' pages: fuzz-smoke.sh [runs] (20000 by default; a long run is
# fuzz-smoke.sh 10000000). FUZZ_BUILD_DIR names another build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20000}
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzz targets skipped"
  exit 0
fi
# libFuzzer's runtime comes with clang's runtime libraries.
if ! dpkg-query -W -f='${Status}' libclang-rt-14-dev 2>/dev/null | grep -q "install ok installed"; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q libclang-rt-14-dev >/dev/null
fi
dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
# Line tables are enough for the stack trace of a finding.
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -DTARNLIB_BUILD_FUZZ=ON -DTARNLIB_BUILD_TESTS=OFF \
  -DTARNLIB_BUILD_TOOLS=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build "$dir" -j"$(nproc)" >/dev/null
# Fresh seeds on every run; what a run adds to a corpus stays in the build
# folder.
corpus=$dir/corpus
rm -rf "$corpus"
"$dir/fuzz/seed_corpus" "$corpus" >/dev/null
for target in "$dir"/fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  dict=$root/fuzz/$name.dict
  mkdir -p "$corpus/$name"
  args=(-runs="$runs" -max_len=4096)
  [ -f "$dict" ] && args+=(-dict="$dict")
  if ! out=$("$target" "${args[@]}" "$corpus/$name" 2>&1); then
    echo "$out" | tail -n 40
    echo "$name: FAILED"
    exit 1
  fi
  echo "$name: $(echo "$out" | tail -n 1)"
done

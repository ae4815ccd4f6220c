#!/usr/bin/env bash
# Builds and runs the benchmarks, the search and control-cycle measurements
# and the many-sessions harness, printing the figures that
# docs/performance.md quotes.
#
#   scripts/bench.sh [build folder]
#
# Environment:
#   CPUS       CPUs the measured process is pinned to (default 0,1: two cores)
#   SIM_CPUS   CPUs of the simulated recorders (default 2-9)
#   SESSIONS   session counts of the harness (default "100 500 1000 2000 4000")
#   REPEAT     runs of each harness size (default 3)
#   MEASURE    seconds of steady load measured per run (default 20)
#   ALARMS     alarm changes timed per run (default 5)
#   BENCH_MIN_TIME  Google Benchmark's --benchmark_min_time (default 2)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-bench}
CPUS=${CPUS:-0,1}
SIM_CPUS=${SIM_CPUS:-2-9}
SESSIONS=${SESSIONS:-"100 500 1000 2000 4000"}
REPEAT=${REPEAT:-3}
MEASURE=${MEASURE:-20}
ALARMS=${ALARMS:-5}
BENCH_MIN_TIME=${BENCH_MIN_TIME:-2}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNLIB_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j"${JOBS:-4}" --target tarnlib-bench tarnlib-many-sessions tarnlib-control-cycle tarnlib-search-delivery

echo "== machine"
echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) online"
echo "kernel: $(uname -r)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "measured process on CPUs $CPUS, simulated recorders on $SIM_CPUS"

echo "== library against raw libcurl (same loopback server, same requests)"
json=$(mktemp)
trap 'rm -f "$json"' EXIT
taskset -c "$CPUS" "$dir/bench/tarnlib-bench" --benchmark_min_time="$BENCH_MIN_TIME" \
  --benchmark_out="$json" --benchmark_out_format=json
python3 - "$json" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if "error_occurred" not in b}
def ratio(a, b, key):
    if a in runs and b in runs:
        return runs[a][key] / runs[b][key]
    return float("nan")
for lib, raw, what in [("BM_StatusQuery_Library", "BM_StatusQuery_RawCurl", "status query"),
                       ("BM_RecorderLogin_Library", "BM_RecorderLogin_RawSequence", "recorder login + logout"),
                       ("BM_ChannelPage_SearchPerEntry", "BM_ChannelPage_OnePassIndex", "64-channel page, search/index")]:
    print(f"{what}: wall ratio {ratio(lib, raw, 'real_time'):.2f}, CPU ratio {ratio(lib, raw, 'cpu_time'):.2f}")
PY

echo "== search: parse and delivery of a 3000-item result against the arrival of its pages"
taskset -c "$CPUS" "$dir/bench/tarnlib-search-delivery"

echo "== continuous control: period against the 500 ms cycle"
for s in 1 16 64; do
  taskset -c "$CPUS" "$dir/bench/tarnlib-control-cycle" --sessions "$s" --seconds 10
done

echo "== many sessions (each line one run)"
for n in $SESSIONS; do
  for r in $(seq "$REPEAT"); do
    taskset -c "$CPUS" "$dir/bench/tarnlib-many-sessions" --sessions "$n" --sim-cpus "$SIM_CPUS" \
      --measure "$MEASURE" --alarms "$ALARMS" --json || echo "{\"sessions\":$n,\"failed\":true}"
  done
done

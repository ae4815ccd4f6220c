#!/usr/bin/env bash
# Builds and runs the kivara-bridge scale measurement (bench/bridge_scale.cpp):
# one bridge with a thousand simulated recorders in ten kivara-sim
# processes, then two bridges that share the device list, printing the
# figures that docs/performance.md quotes.
#
#   scripts/bridge-scale.sh [build folder]
#
# Environment:
#   DEVICES      simulated recorders (default 1000)
#   SIMS         kivara-sim processes they are spread over (default 10)
#   BRIDGE_CPUS  two CPUs per bridge: the first two for one bridge, all four
#                for two (default 4,5,6,7)
#   BROKER_CPUS  the broker and the measuring subscriber (default 8)
#   SIM_CPUS     the simulators (default 9-14)
#   MEASURE      seconds of steady load measured (default 20)
#   ALARMS       alarm changes timed at every recorder (default 6)
#   RUNS         runs of each case (default 2)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-bench}
DEVICES=${DEVICES:-1000}
SIMS=${SIMS:-10}
BRIDGE_CPUS=${BRIDGE_CPUS:-4,5,6,7}
BROKER_CPUS=${BROKER_CPUS:-8}
SIM_CPUS=${SIM_CPUS:-9-14}
MEASURE=${MEASURE:-20}
ALARMS=${ALARMS:-6}
RUNS=${RUNS:-2}

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"${JOBS:-4}" --target tarnlib-bridge-scale kivara-bridge kivara-sim

echo "== machine"
echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) online"
echo "kernel: $(uname -r); $(mosquitto -h 2>/dev/null | head -1 || /usr/sbin/mosquitto -h | head -1)"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "the busiest other processes:"
ps -eo pcpu,comm --sort=-pcpu | sed -n '2,8p'

two=$(echo "$BRIDGE_CPUS" | cut -d, -f1-2)
for bridges in 1 2; do
  cpus=$([ "$bridges" = 1 ] && echo "$two" || echo "$BRIDGE_CPUS")
  for run in $(seq "$RUNS"); do
    echo "== $bridges bridge(s), $DEVICES recorders in $SIMS kivara-sim processes, run $run" \
      "(bridges on CPUs $cpus, simulators on $SIM_CPUS, broker on $BROKER_CPUS; load $(cut -d' ' -f1 /proc/loadavg))"
    taskset -c "$BROKER_CPUS" "$dir/bench/tarnlib-bridge-scale" --bridge "$dir/bridge/kivara-bridge" \
      --sim "$dir/sim/kivara-sim" --devices "$DEVICES" --sims "$SIMS" --bridges "$bridges" --bridge-cpus "$cpus" \
      --sim-cpus "$SIM_CPUS" --broker-cpus "$BROKER_CPUS" --measure "$MEASURE" --alarms "$ALARMS"
  done
done

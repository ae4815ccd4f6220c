#!/bin/sh
# with_sim.sh SIM DEVICE COMMAND [ARG...]
# Starts the simulated DEVICE (e.g. cobalt:CBT-6407) with the kivara-sim
# program SIM on a free local port, runs COMMAND with every ARG "{port}"
# replaced by that port, stops the simulator and exits with COMMAND's
# status. The simulator's output goes to standard error.
set -eu
sim=$1
device=$2
shift 2
log=$(mktemp)
"$sim" --device "$device" --no-input >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; cat "$log" >&2; rm -f "$log"' EXIT
port=
tries=0
while [ -z "$port" ]; do
  port=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$log" | head -n 1)
  if [ -z "$port" ]; then
    if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge 200 ]; then
      echo "with_sim.sh: $sim did not start" >&2
      exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
  fi
done
for arg; do
  shift
  if [ "$arg" = "{port}" ]; then set -- "$@" "$port"; else set -- "$@" "$arg"; fi
done
status=0
"$@" || status=$?
exit "$status"

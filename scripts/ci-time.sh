#!/usr/bin/env bash
# Runs .ci/run in a fresh clone on two pinned cores and prints the time of
# each stage: the figure the README's testing section quotes.
#
#   scripts/ci-time.sh [commit-ish]     (HEAD by default)
#
# Environment:
#   CPUS   the cores the run is pinned to (default 0,1)
#   KEEP   1 keeps the clone and its build folders (default: removed)
# The whole output of the run goes to ci-time.log in the clone; on a failure
# its last lines are printed and the clone is kept.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rev=${1:-HEAD}
CPUS=${CPUS:-0,1}
KEEP=${KEEP:-0}

clone=$(mktemp -d "${TMPDIR:-/tmp}/tarnlib-ci-time.XXXXXX")
git clone -q "$root" "$clone"
git -C "$clone" checkout -q --detach "$(git -C "$root" rev-parse "$rev")"
echo "commit $(git -C "$clone" log -1 --format='%h %s' | cut -c1-100)"
echo "cores $CPUS: $(taskset -c "$CPUS" nproc) online to the run; load average $(cut -d' ' -f1-3 /proc/loadavg)"

log=$clone/ci-time.log
start=$SECONDS
if (cd "$clone" && taskset -c "$CPUS" bash .ci/run </dev/null >"$log" 2>&1); then
  status=green
else
  status=FAILED
fi
took=$((SECONDS - start))

# The stage lines that .ci/run prints as each stage ends.
grep -E '^== .* [0-9]+ min [0-9]+ s$' "$log" | sed 's/^== //' || true
printf '%-46s %3d min %02d s (%s)\n' "whole run" $((took / 60)) $((took % 60)) "$status"
if [ "$status" != green ]; then
  tail -n 60 "$log"
  echo "kept: $clone"
  exit 1
fi
if [ "$KEEP" = 1 ]; then
  echo "kept: $clone"
else
  rm -rf "$clone"
fi

#!/usr/bin/env bash
# kivara-bridge in one terminal: starts a Mosquitto broker on a free local
# port, two simulated devices (a Cobalt recorder and a camera), the bridge,
# and a subscriber; raises an alarm at the recorder and shows the subscriber
# seeing it; moves the camera by publishing a command and shows where the
# camera points; stops the bridge (logout, offline) and everything else.
# Exits with 0 only when each step showed what it should.
#
#   examples/bridge-demo.sh [build folder]      (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
sim="$build/sim/kivara-sim"
bridge="$build/bridge/kivara-bridge"
broker=$(command -v mosquitto || true)
[ -n "$broker" ] || broker=/usr/sbin/mosquitto
for program in "$sim" "$bridge"; do
  [ -x "$program" ] || { echo "bridge-demo: $program is not built (scripts/build.sh builds it)" >&2; exit 2; }
done
if [ ! -x "$broker" ] || ! command -v mosquitto_sub >/dev/null || ! command -v mosquitto_pub >/dev/null; then
  echo "bridge-demo: needs Mosquitto and its clients (scripts/install-deps.sh installs mosquitto and mosquitto-clients)" >&2
  exit 2
fi

work=$(mktemp -d)
pids=()
cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

say() { printf '\n\033[1m== %s\033[0m\n' "$*"; }
# Waits up to $3 seconds for a line matching $2 in file $1.
wait_for() {
  local deadline=$((SECONDS + $3))
  until grep -q -- "$2" "$1" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "bridge-demo: no \"$2\" in $1 after $3 s" >&2; tail -20 "$1" >&2; return 1; }
    sleep 0.1
  done
}

# A free port: one that nothing answers on.
port=18830
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done

say "Mosquitto on 127.0.0.1:$port"
printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$port" > "$work/mosquitto.conf"
"$broker" -c "$work/mosquitto.conf" > "$work/mosquitto.log" 2>&1 &
pids+=($!)

say "Simulated devices"
mkfifo "$work/sim.in"
"$sim" --device cobalt:CBT-6407 --device camera:CM-104 < "$work/sim.in" > "$work/sim.out" 2>&1 &
pids+=($!)
exec 3> "$work/sim.in"
wait_for "$work/sim.out" "device 2:" 5
grep "listening on" "$work/sim.out"
nvr_port=$(sed -n 's/^device 1:.*listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/sim.out")
cam_port=$(sed -n 's/^device 2:.*listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/sim.out")

say "kivara-bridge"
cat > "$work/bridge.toml" <<TOML
[bridge]
id = "demo"

[broker]
port = $port

[device_defaults]
user = "admin"
password_env = "KIVARA_DEMO_PASSWORD"

[[device]]
name = "nvr"
family = "cobalt"
host = "127.0.0.1"
port = $nvr_port
channels = [1, 2, 3, 4]

[[device]]
name = "cam"
family = "camera"
host = "127.0.0.1"
port = $cam_port
presets = [1]
TOML
sed 's/^/  /' "$work/bridge.toml"
for _ in $(seq 50); do (exec 4<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
mosquitto_sub -h 127.0.0.1 -p "$port" -v -t 'kivara/#' > "$work/sub.out" 2>&1 &
pids+=($!)
KIVARA_DEMO_PASSWORD=admin "$bridge" --config "$work/bridge.toml" > "$work/bridge.log" 2>&1 &
bridge_pid=$!
pids+=($bridge_pid)
wait_for "$work/sub.out" 'kivara/cam/availability {"state":"online"' 10
wait_for "$work/sub.out" 'kivara/nvr/availability {"state":"online"' 10
wait_for "$work/sub.out" 'kivara/nvr/recording/4 ' 10
say "What a subscriber sees (mosquitto_sub -v -t 'kivara/#'; Home Assistant's discovery messages are on homeassistant/#)"
grep -E '^kivara/(bridge|nvr|cam)/(availability|demo/availability|alarm |alarm/3|recording/2|camera/1|operation/1)' \
  "$work/sub.out" | sed 's/^/  /'
grep '^kivara/nvr/info' "$work/sub.out" | cut -c1-160 | sed 's/^/  /;s/$/ .../'

say "An alarm at the recorder: input 3 (typed into kivara-sim: alarm 1 raise 3 1)"
echo "alarm 1 raise 3 1" >&3
wait_for "$work/sub.out" 'kivara/nvr/alarm/3 {"active":true}' 10
grep -E '^kivara/nvr/alarm( |/3 )' "$work/sub.out" | tail -2 | sed 's/^/  /'

# Prints what kivara-sim answers to a console command ($1) once it holds
# $2, without the lines that match $3 (the library's polls).
sim_says() {
  local mark deadline=$((SECONDS + 5))
  mark=$(wc -l < "$work/sim.out")
  echo "$1" >&3
  until tail -n +"$((mark + 1))" "$work/sim.out" | grep -q -- "$2"; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "bridge-demo: kivara-sim did not answer \"$1\"" >&2; return 1; }
    sleep 0.1
  done
  sleep 0.2
  tail -n +"$((mark + 1))" "$work/sim.out" | grep -v -e "${3:-^$}" | sed 's/^/    /'
}

say "Storing the camera's position as preset 1 (kivara/cam/command)"
store='{"command":"preset","action":"store","preset":1,"id":"demo-store"}'
echo "  mosquitto_pub -t kivara/cam/command -m '$store'"
mosquitto_pub -h 127.0.0.1 -p "$port" -t kivara/cam/command -m "$store"
wait_for "$work/sub.out" '^kivara/cam/result .*"id":"demo-store".*"ok":true' 5
grep '^kivara/cam/result .*"id":"demo-store"' "$work/sub.out" | sed 's/^/  /'

say "Moving the camera by publishing a command"
move='{"command":"move","pan":100,"tilt":-20,"ms":1500,"id":"demo-move"}'
echo "  mosquitto_pub -t kivara/cam/command -m '$move'"
mosquitto_pub -h 127.0.0.1 -p "$port" -t kivara/cam/command -m "$move"
wait_for "$work/sub.out" '^kivara/cam/result .*"id":"demo-move".*"ok":true' 5
grep '^kivara/cam/result .*"id":"demo-move"' "$work/sub.out" | sed 's/^/  /'
sleep 2.2
echo "  the camera's requests: the movement, repeated every 500 ms, then the stop (kivara-sim: log 2 12)"
sim_says "log 2 12" 'pan=0&tilt=0&zoom=0' 'getinfo'
echo "  where it points now (kivara-sim: ptz 2)"
sim_says "ptz 2" 'ptz 1:'

say "Back to preset 1 as Home Assistant's button does it (kivara/cam/preset/1/1/set RECALL)"
mosquitto_pub -h 127.0.0.1 -p "$port" -t kivara/cam/preset/1/1/set -m RECALL
wait_for "$work/sub.out" '^kivara/cam/result {"id":null,"device":"cam","command":"preset","ok":true' 5
grep '^kivara/cam/result .*"id":null,"device":"cam","command":"preset"' "$work/sub.out" | sed 's/^/  /'
sleep 0.5
sim_says "ptz 2" 'ptz 1:'

say "SIGTERM to the bridge: logout from every device, offline"
kill -TERM "$bridge_pid"
wait "$bridge_pid"
echo "  kivara-bridge exited with $?"
wait_for "$work/sub.out" 'kivara/bridge/demo/availability {"state":"offline"' 5
grep -E '^kivara/(nvr|cam|bridge/demo)/availability .*offline' "$work/sub.out" | tail -3 | sed 's/^/  /'
say "Done"

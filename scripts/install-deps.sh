#!/usr/bin/env bash
# Installs the Debian packages that building and testing tarnlib need, when
# they are missing. Needs root (or sudo) only when something is missing.
set -euo pipefail
packages=(cmake g++ make pkg-config libcurl4-openssl-dev libcpp-httplib-dev libcli11-dev libgtest-dev libgmock-dev nlohmann-json3-dev dpkg-dev libbenchmark-dev doxygen file lintian python3-dev pybind11-dev python3-pytest mypy python3-requests)
# kivara-bridge and its tests: MQTT, TOML, a broker, its clients, openssl for
# the TLS test's certificates.
packages+=(libmosquitto-dev libtomlplusplus-dev mosquitto mosquitto-clients openssl)
# kivara-sim's web view in a browser (tests/sim/browser).
packages+=(chromium chromium-driver python3-selenium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"

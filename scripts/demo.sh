#!/usr/bin/env bash
# Sets up, builds and starts the sensor simulator with the demo configuration.
# With a display ($DISPLAY or $WAYLAND_DISPLAY) it then starts the desktop
# program on it: the scan start window opens, Start searches the demo devices,
# and Measurement > Start recording records them. Without a display it shows
# the main jobs with quorta-cli: scan, a short recording printing live values,
# and the data file it wrote.
# Usage: scripts/demo.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target quorta-sim quorta-cli listsensors Quorta

build=build/default
comports=$build/INIFiles/comports.ini
"$build/quorta-sim" --config dist/sim/demo.json --comports "$comports" --ignore-stdin >"$build/sim.out" 2>"$build/sim.err" &
sim=$!
trap 'kill "$sim" 2>/dev/null; wait "$sim" 2>/dev/null || true' EXIT

for _ in $(seq 100); do
  grep -q READY "$build/sim.out" 2>/dev/null && break
  kill -0 "$sim" 2>/dev/null || { cat "$build/sim.err" >&2; exit 1; }
  sleep 0.1
done
grep -q READY "$build/sim.out" || { echo "simulator did not start" >&2; exit 1; }

echo "== Simulator running: QLX buses on COM3 and COM4 ($comports), a KTP gateway on 127.0.0.1:5000, a QLXTCP gateway on 127.0.0.2:10002, a PXTCP sensor on 127.0.0.3:49322"

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  # The program's own scan settings, unless the user has made some: the
  # particle counter on COM3, the sensor behind the KTP gateway, the
  # QLXTCP gateway and the PXTCP sensor.
  [[ -f "$build/INIFiles/scan.ini" ]] || cp dist/sim/demo-scan.ini "$build/INIFiles/scan.ini"
  echo "== Quorta (close its window to end the demo)"
  "$build/Quorta"
  exit 0
fi
echo "== quorta-cli scan --scan-ini dist/sim/demo-scan.ini"
"$build/quorta-cli" scan --scan-ini dist/sim/demo-scan.ini

data=$(mktemp -d)
echo "== quorta-cli record --interval 10 --count 3 (about 30 s)"
"$build/quorta-cli" record --interval 10 --count 3 --scan-ini dist/sim/demo-scan.ini --data-dir "$data"

file=$(ls "$data"/*.dat)
echo "== quorta-cli info $file"
"$build/quorta-cli" info "$file"

echo "== The bus through the C library alone (examples/listsensors.c)"
"$build/listsensors" 3 abg

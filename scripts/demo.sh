#!/usr/bin/env bash
# Sets up, builds, starts the sensor simulator with the demo bus and lists the
# sensors found on it through libserlink32.
# Usage: scripts/demo.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target quorta-sim listsensors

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

echo "Simulator running; the demo bus is COM3 (see $comports)."
# The demo bus has sensors at a, b and g; an address without a sensor would
# cost the library's time-outs (about 8 s each), so only these are asked.
"$build/listsensors" 3 abg

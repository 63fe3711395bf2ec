#!/usr/bin/env bash
# Takes screenshots of the desktop program under a virtual X server: the
# program runs from a private copy of the program folder against the sensor
# simulator (dist/sim/demo.json), starts scanning and recording by itself,
# and the screen is saved as PNG files in docs/.
# Usage: scripts/screenshots.sh            (builds with the default preset)
#        QUORTA_BUILD=build/x scripts/screenshots.sh   (an existing build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/setup.sh

build=${QUORTA_BUILD:-build/default}
if [[ -z "${QUORTA_BUILD:-}" ]]; then
  cmake --preset default >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target Quorta quorta-sim

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A program folder of its own: the program, its libraries and texts, and
# settings that scan and record at once (interval 10 s) into its Data folder.
prog=$work/Quorta
mkdir -p "$prog/INIFiles" "$prog/Data"
cp "$build/Quorta" "$prog/"
cp -r "$build/INIFiles/." "$prog/INIFiles/"
rm -f "$prog/INIFiles/Quorta.ini" "$prog/INIFiles/scan.ini" "$prog/INIFiles/history.txt" "$prog/INIFiles/Quorta.lock"
width=1280
height=800
cat >"$prog/INIFiles/Quorta.ini" <<INI
[Program]
autoStart=1
showScanDialog=0
StyleIndex=${QUORTA_STYLE:-9}
[Measurement]
interval=10
dataDirectory=$prog/Data
[Graphic]
color1=clRed
color2=clBlue
color3=clGreen
color4=\$000066FF
color5=\$00FF00CC
color6=\$00660000
color7=\$00FF99FF
color8=clMaroon
[MainForm]
State=0
Left=0
Top=0
Width=$width
Height=$height
INI
cp dist/sim/demo-scan.ini "$prog/INIFiles/scan.ini"

"$build/quorta-sim" --config dist/sim/demo.json --comports "$prog/INIFiles/comports.ini" --ignore-stdin \
  >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
for _ in $(seq 100); do
  grep -q READY "$work/sim.out" 2>/dev/null && break
  sleep 0.1
done
grep -q READY "$work/sim.out" || { cat "$work/sim.err" >&2; echo "simulator did not start" >&2; exit 1; }

# A free display number for the virtual screen.
display=99
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 "${width}x${height}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
  [[ -e /tmp/.X11-unix/X$display ]] && break
  sleep 0.1
done
export DISPLAY=:$display
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

"$prog/Quorta" >"$work/quorta.out" 2>&1 &
quorta=$!
pids+=("$quorta")

# Splash (2 s), scan (a few seconds), then one measurement every 10 s: the
# chart has a line once a few have arrived.
seconds=${QUORTA_RECORD_SECONDS:-45}
for _ in $(seq "$seconds"); do
  kill -0 "$quorta" 2>/dev/null || { cat "$work/quorta.out" >&2; echo "Quorta ended early" >&2; exit 1; }
  sleep 1
done
ls "$prog/Data/"*.dat >/dev/null 2>&1 || { cat "$work/quorta.out" >&2; echo "no recording was started" >&2; exit 1; }

mkdir -p docs
import -display ":$display" -window root "$root/docs/screenshot-recording.png"
echo "docs/screenshot-recording.png"

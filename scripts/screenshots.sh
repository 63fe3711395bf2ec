#!/usr/bin/env bash
# Takes screenshots of the desktop program under a virtual X server: the
# program runs from a private copy of the program folder against the sensor
# simulator (dist/sim/demo.json) and the screen is saved as PNG files in docs/:
#   docs/screenshot-scan.png       the scan start window shortly after start
#   docs/screenshot-recording.png  the main window recording the demo devices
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

width=1280
height=800
prog=$work/Quorta

# A fresh program folder: the program, its libraries and texts, the demo's
# scan settings, and Quorta.ini with the given [Program] lines.
make_program_folder() {
  rm -rf "$prog"
  mkdir -p "$prog/INIFiles" "$prog/Data"
  cp "$build/Quorta" "$prog/"
  cp -r "$build/INIFiles/." "$prog/INIFiles/"
  rm -f "$prog/INIFiles/Quorta.ini" "$prog/INIFiles/scan.ini" "$prog/INIFiles/history.txt" \
    "$prog/INIFiles/Quorta.lock"
  cp dist/sim/demo-scan.ini "$prog/INIFiles/scan.ini"
  cp "$work/comports.ini" "$prog/INIFiles/comports.ini"
  {
    echo "[Program]"
    printf '%s\n' "$@"
    echo "StyleIndex=${QUORTA_STYLE:-9}"
    cat <<INI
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
[StartScanForm]
State=0
Left=$((width / 2 - 330))
Top=$((height / 2 - 200))
Width=660
Height=400
INI
  } >"$prog/INIFiles/Quorta.ini"
}

# Runs the program for the given seconds, then saves the screen as the PNG
# and ends the program.
shoot() {
  local seconds=$1 png=$2
  "$prog/Quorta" >"$work/quorta.out" 2>&1 &
  local quorta=$!
  pids+=("$quorta")
  for _ in $(seq "$seconds"); do
    kill -0 "$quorta" 2>/dev/null || { cat "$work/quorta.out" >&2; echo "Quorta ended early" >&2; exit 1; }
    sleep 1
  done
  mkdir -p docs
  import -display "$DISPLAY" -window root "$root/$png"
  kill "$quorta"
  wait "$quorta" 2>/dev/null || true
  echo "$png"
}

"$build/quorta-sim" --config dist/sim/demo.json --comports "$work/comports.ini" --ignore-stdin \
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

# The scan start window opens half a second after the splash (2 s).
make_program_folder "autoStart=0" "showScanDialog=1"
shoot 5 docs/screenshot-scan.png

# Automatic start: splash, scan (a few seconds), then one measurement every
# 10 s; the chart has a line once a few have arrived.
make_program_folder "autoStart=1" "showScanDialog=0"
shoot "${QUORTA_RECORD_SECONDS:-55}" docs/screenshot-recording.png
ls "$prog/Data/"*.dat >/dev/null 2>&1 || { echo "no recording was made" >&2; exit 1; }

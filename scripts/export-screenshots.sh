#!/usr/bin/env bash
# Draws the export dialog and the chart print window with a data file loaded,
# offscreen, into docs/screenshot-export.png and docs/screenshot-print.png:
#   scripts/export-screenshots.sh [data file] [build dir]
# Defaults: the fixture tests/data/own_tab.dat, build/asan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$root/tests/data/own_tab.dat}
build=${2:-$root/build/asan}
cmake --build "$build" --target quorta_export_screens
QT_QPA_PLATFORM=offscreen "$build/tests/gui/quorta_export_screens" "$data" \
  "$root/docs/screenshot-export.png" "$root/docs/screenshot-print.png"
echo "written: docs/screenshot-export.png docs/screenshot-print.png"

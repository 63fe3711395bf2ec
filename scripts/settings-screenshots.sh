#!/usr/bin/env bash
# Draws the program settings window, the comment window and the file
# properties window offscreen into docs/screenshot-settings.png,
# docs/screenshot-comment.png and docs/screenshot-file-properties.png:
#   scripts/settings-screenshots.sh [data file] [build dir]
# Defaults: the fixture tests/data/own_tab.dat, build/asan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$root/tests/data/own_tab.dat}
build=${2:-$root/build/asan}
cmake --build "$build" --target quorta_settings_screens
QT_QPA_PLATFORM=offscreen "$build/tests/gui/quorta_settings_screens" "$data" \
  "$root/docs/screenshot-settings.png" "$root/docs/screenshot-comment.png" "$root/docs/screenshot-file-properties.png"
echo "written: docs/screenshot-settings.png docs/screenshot-comment.png docs/screenshot-file-properties.png"

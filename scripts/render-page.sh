#!/usr/bin/env bash
# Renders a data page (device tree, chart and grid) with a data file loaded to
# a PNG, offscreen, for review:
#   scripts/render-page.sh [data file] [out.png] [build dir]
# Defaults: the fixture tests/data/own_tab.dat, page.png, build/gui-dev.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-$root/tests/data/own_tab.dat}
out=${2:-page.png}
build=${3:-$root/build/gui-dev}
if [[ ! -f $build/build.ninja && ! -f $build/Makefile ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target quorta_render_page -j1
QT_QPA_PLATFORM=offscreen "$build/tests/gui/quorta_render_page" "$data" "$out"
echo "written: $out"

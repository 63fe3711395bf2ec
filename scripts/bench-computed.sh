#!/usr/bin/env bash
# Recompute time and memory of each display option on a 1,000,000-row x
# 16-channel page, against a plain copy of the stored arrays.
#
#   scripts/bench-computed.sh [build folder] [rows] [repeats]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench-computed}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORTA_BUILD_BENCH=ON -DQUORTA_BUILD_TESTS=OFF \
  -DQUORTA_BUILD_GUI=OFF >/dev/null
ninja -C "$build" computed_channels_bench >/dev/null
"$build/bench/computed_channels_bench" "${2:-1000000}" "${3:-3}"

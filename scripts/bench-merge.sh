#!/usr/bin/env bash
# Merges two generated own data files of 500,000 rows x 16 channels (the
# second starting a day after the first) with the merge thread, and compares
# time and peak memory with the floor: both files loaded by the page's loader
# and written into one file by the plain writer. Each run is its own process.
#
#   scripts/bench-merge.sh [build folder]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench-datafiles}"
work="$(mktemp -d /tmp/quorta-bench-merge-XXXXXX)"
trap 'rm -rf "$work"' EXIT

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORTA_BUILD_BENCH=ON -DQUORTA_BUILD_TESTS=OFF \
  -DQUORTA_BUILD_GUI=OFF -DCMAKE_CXX_FLAGS=-Wno-restrict >/dev/null  # g++ 12 misreports string copies at -O3
ninja -C "$build" datafile_bench >/dev/null
bench="$build/bench/datafile_bench"

rows="${ROWS:-500000}"
"$bench" generate "$work/a.dat" "$rows" 16 0
"$bench" generate "$work/b.dat" "$rows" 16 30
cat "$work/a.dat" "$work/b.dat" >/dev/null  # page cache warm for both runs

floor="$("$bench" floor "$work/a.dat" "$work/b.dat" "$work/floor.dat")"
merge="$("$bench" merge "$work/b.dat" "$work/a.dat" "$work/merged.dat")"
echo "$floor"
echo "$merge"
field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$2"; }
python3 -c "print(f'ratio merge/floor: seconds {float($(field seconds "$merge")) / float($(field seconds "$floor")):.2f}, '
             f'cpu {float($(field cpu_seconds "$merge")) / float($(field cpu_seconds "$floor")):.2f}, '
             f'peak rss {float($(field peak_rss_mb "$merge")) / float($(field peak_rss_mb "$floor")):.2f}')"

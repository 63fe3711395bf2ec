#!/usr/bin/env bash
# Loads generated own data files (1,000,000 rows x 16 channels and
# 65,534 rows x 32 channels) through ReadHeader + LoadData and compares the
# time with pandas.read_csv on the same files and with the plain read of the
# file (cat > /dev/null, the floor of any reader); the load on one thread
# shows what the chunks on every processor bring.
#
#   scripts/bench-datafiles.sh [build folder]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/default}"
work="$(mktemp -d /tmp/quorta-bench-datafiles-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# The Debian package serves the system's interpreter.
python=/usr/bin/python3
[ -x "$python" ] || python="$(command -v python3)"
if ! "$python" -c 'import pandas' 2>/dev/null; then
  echo "Installing python3-pandas for the comparison..."
  if [ "$(id -u)" -eq 0 ]; then apt-get install -y python3-pandas >/dev/null; else sudo apt-get install -y python3-pandas >/dev/null; fi
fi

# The optimized build of the default preset (g++ 12 misreports copies at -O3).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORTA_BUILD_BENCH=ON >/dev/null
ninja -C "$build" datafile_bench >/dev/null
bench="$build/bench/datafile_bench"

run() {
  local rows="$1" channels="$2"
  local file="$work/bench_${rows}x${channels}.dat"
  "$bench" generate "$file" "$rows" "$channels"
  # Written out before anything is timed, and the page cache warm for both
  # readers.
  sync
  cat "$file" >/dev/null
  local floor_seconds
  floor_seconds="$("$python" - "$file" <<'PY'
import subprocess, sys, time
start = time.perf_counter()
subprocess.run(["cat", sys.argv[1]], stdout=subprocess.DEVNULL, check=True)
print(f"{time.perf_counter() - start:.3f}")
PY
)"
  echo "cat > /dev/null: seconds=$floor_seconds"
  echo "quorta, one thread: $("$bench" load "$file" 1)"
  local ours
  ours="$("$bench" load "$file")"
  echo "quorta: $ours"
  local ours_seconds
  ours_seconds="$(sed -n 's/.* seconds=\([0-9.]*\).*/\1/p' <<<"$ours")"
  local ours_cpu
  ours_cpu="$(sed -n 's/.*cpu_seconds=\([0-9.]*\).*/\1/p' <<<"$ours")"
  local pandas_seconds
  pandas_seconds="$("$python" - "$file" <<'PY'
import sys, time
import pandas
start = time.perf_counter()
cpu = time.process_time()
pandas.read_csv(sys.argv[1], sep='\t', skiprows=26)
print(f"{time.perf_counter() - start:.3f} {time.process_time() - cpu:.3f}")
PY
)"
  local pandas_cpu="${pandas_seconds#* }"
  pandas_seconds="${pandas_seconds% *}"
  echo "pandas: seconds=$pandas_seconds cpu_seconds=$pandas_cpu"
  "$python" -c "print(f'ratio pandas/quorta: wall {float($pandas_seconds) / float($ours_seconds):.1f}, cpu {float($pandas_cpu) / float($ours_cpu):.1f}; quorta/cat: wall {float($ours_seconds) / float($floor_seconds):.1f}')"
}

run 1000000 16
run 65534 32

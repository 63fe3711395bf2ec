#!/usr/bin/env bash
# Exports 1,000,000 rows x 16 values (with date and time) to CSV and to a
# workbook, and 65,534 rows x 16 to a one-sheet workbook, side by side with
# pandas (DataFrame.to_csv; to_excel through openpyxl): seconds and the peak
# resident memory of the export (each side's peak is reset once its data are
# in place).
#
#   scripts/bench-export.sh [build folder]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench-export}"
work="$(mktemp -d /tmp/quorta-bench-export-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# Debian's interpreter with Debian's pandas and openpyxl.
python=/usr/bin/python3
if ! "$python" -c 'import pandas, openpyxl' 2>/dev/null; then
  echo "Installing python3-pandas and python3-openpyxl for the comparison..."
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get install -y python3-pandas python3-openpyxl >/dev/null
fi

# The optimized build of the default preset (-O2: g++ 12 reports false array
# bounds errors at -O3), without the windows.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORTA_BUILD_BENCH=ON \
  -DQUORTA_BUILD_TESTS=OFF -DQUORTA_BUILD_GUI=OFF >/dev/null
ninja -C "$build" export_bench
bench="$build/bench/export_bench"

pandas() {
  local format="$1" rows="$2" out="$3"
  # OpenBLAS settings of this machine slow numpy down; the comparison runs without them.
  env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE "$python" - "$format" "$rows" "$out" <<'PY'
import sys, time
import numpy as np
import pandas as pd

fmt, rows, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
start = pd.Timestamp("2024-03-01")
index = np.arange(rows)
frame = pd.DataFrame({"Date": (start + pd.to_timedelta(index, unit="s")).strftime("%d.%m.%Y"),
                      "Time": (start + pd.to_timedelta(index, unit="s")).strftime("%H:%M:%S")})
for channel in range(16):
    frame[f"C{channel}"] = (index % 1000) * 0.25 + channel
frame["Comment"] = ""
arrays = frame[[f"C{c}" for c in range(16)]].to_numpy().nbytes / 2**20

def status(key):
    for line in open("/proc/self/status"):
        if line.startswith(key + ":"):
            return float(line.split()[1]) / 1024
before = status("VmRSS")
open("/proc/self/clear_refs", "w").write("5")
begin = time.perf_counter()
if fmt == "csv":
    frame.to_csv(out, sep=";", index=False, float_format="%.2f")
else:
    frame.to_excel(out, sheet_name="Sheet_1", index=False, engine="openpyxl")
seconds = time.perf_counter() - begin
print(f"format={fmt} rows={rows} channels=16 seconds={seconds:.3f} peak_rss_mb={status('VmHWM'):.1f} "
      f"rss_before_mb={before:.1f} arrays_mb={arrays:.1f}")
PY
}

for run in "csv 1000000" "xlsx 1000000" "xlsx 65534"; do
  set -- $run
  echo "quorta: $("$bench" "$1" "$work/quorta.$1" "$2")"
  if [ "$1" = csv ] || [ "$2" -le 65534 ]; then
    echo "pandas: $(pandas "$1" "$2" "$work/pandas.$1")"
  else
    echo "pandas: (to_excel with openpyxl writes one sheet of at most 1,048,576 rows; compared at 65534 rows)"
  fi
done

#!/usr/bin/env bash
# quorta-cli convert --to csv of a generated own data file (1,000,000 rows x
# 16 channels) against pandas read_csv + to_csv of the same file, and against
# the plain read of the file (cat > /dev/null, the floor of any reader).
#
#   scripts/bench-convert.sh [build folder]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/default}"
work="$(mktemp -d /tmp/quorta-bench-convert-XXXXXX)"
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
ninja -C "$build" datafile_bench quorta-cli >/dev/null

file="$work/bench_1000000x16.dat"
"$build/bench/datafile_bench" generate "$file" 1000000 16
# Page cache warm for every reader.
cat "$file" >/dev/null

"$python" - "$file" "$build/quorta-cli" "$work" <<'PY'
import subprocess, sys, time
import pandas

path, cli, work = sys.argv[1], sys.argv[2], sys.argv[3]

def timed(step):
    start = time.perf_counter()
    step()
    return time.perf_counter() - start

floor = timed(lambda: subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True))
ours = timed(lambda: subprocess.run([cli, "convert", path, "--to", "csv", "--out", f"{work}/quorta.csv"], check=True))
theirs = timed(lambda: pandas.read_csv(path, sep="\t", skiprows=26).to_csv(f"{work}/pandas.csv", index=False))
print(f"cat > /dev/null: seconds={floor:.3f}")
print(f"quorta-cli convert --to csv: seconds={ours:.3f}")
print(f"pandas read_csv + to_csv: seconds={theirs:.3f}")
print(f"ratio pandas/quorta: wall {theirs / ours:.1f}; quorta/cat: wall {ours / floor:.1f}")
PY

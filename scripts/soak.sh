#!/usr/bin/env bash
# A long soak of the recording by hand: sixteen simulated sensors on two
# buses recorded on simulated time at the shortest interval, a fault every
# simulated hour; checks every line of the data file, prints the resident
# memory after the first hour and at the end, and the wall time. Built with
# AddressSanitizer + UBSan (preset asan), whose leak check runs at exit.
# Usage: scripts/soak.sh [HOURS]   (default 24 simulated hours; at most 182,
# the records one data file holds at a 10 s interval)
set -euo pipefail
cd "$(dirname "$0")/.."
hours=${1:-24}
if ! [[ "$hours" =~ ^[0-9]+$ ]] || (( hours < 1 || hours > 182 )); then
  echo "usage: scripts/soak.sh [HOURS]   (1..182 simulated hours)" >&2
  exit 2
fi
cmake --preset asan >/dev/null
cmake --build --preset asan --target acquisition_soak_tests
QUORTA_SOAK_HOURS="$hours" build/asan/tests/acquisition/acquisition_soak_tests --gtest_filter='Soak.*'

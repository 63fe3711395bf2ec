#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs each for the
# given number of seconds, starting from its corpus in fuzz/corpus/. New
# inputs go to build/fuzz/new-corpus/<target>/, crashes to
# build/fuzz/artifacts/ (add a crash input to the target's corpus once fixed:
# the ordinary test run replays every corpus file). Prints executions and
# coverage per target; exits non-zero when any target found a crash.
# With QUORTA_FUZZ_NO_BUILD=1 it runs the targets as built, so that several
# runs side by side (or next to a running build) do not build at once.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (default 60 s, every target)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
only=" $* "
if [[ "${QUORTA_FUZZ_NO_BUILD:-0}" != 1 ]]; then
  scripts/setup.sh
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$(nproc)" --target fuzz_targets
fi
build=build/fuzz
mkdir -p "$build/artifacts" "$build/logs"
failed=0
printf '%-28s %14s %8s %8s  %s\n' target executions cov ft result
while read -r target corpus; do
  [[ -n "$target" ]] || continue
  [[ "$only" == "  " || "$only" == *" $target "* ]] || continue
  mkdir -p "$build/new-corpus/$target"
  log="$build/logs/$target.log"
  result=ok
  if ! "$build/fuzz/$target" "$build/new-corpus/$target" "fuzz/corpus/$corpus" \
      -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" \
      >"$log" 2>&1; then
    result="CRASH (see $log)"
    failed=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  printf '%-28s %14s %8s %8s  %s\n' "$target" "${runs:--}" "${cov:--}" "${ft:--}" "$result"
done <"$build/fuzz/targets.txt"
exit $failed

#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
# Usage: scripts/test.sh [preset]   (default: asan — AddressSanitizer + UBSan)
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-asan}
scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)" --timeout 300
# The libFuzzer targets must keep building with clang (run them with
# scripts/fuzz.sh); built only, as their corpora are replayed above.
if [[ "$preset" == asan ]]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$(nproc)" --target fuzz_targets
fi
# The programs whose tests run threads of their own (the platform's threads
# and memory blocks, measuring, scanning, file, export and device threads,
# the link libraries' ports and connections, the pages and the main window)
# run once more under ThreadSanitizer: any report fails the test
# (tests/tsan-qt.supp names Qt's uninstrumented libraries only; the web
# update's restart script forks from a threaded process, hence
# die_after_fork=0 in the preset). The soak
# runs there with the preset's QUORTA_SOAK_HOURS=3, the fewest hours that
# bring each of its faults once; the run above keeps its full day. The
# program kill tests (ProgramKilled*) run above only: they prove what a
# killed program leaves on disk, start the program twenty times each, and the
# program's threads are checked by the window tests here.
if [[ "$preset" == asan ]]; then
  threaded=(quorta_platform_tests acquisition_tests acquisition_sim_tests acquisition_soak_tests datafiles_tests
    export_tests devicetasks_tests devicetasks_sim_tests serlink32_tests serlink32_sim_tests tcplink32_tests
    tcplink32_sim_tests gui_pages_tests gui_mainwindow_tests gui_import_tests gui_program_end_tests gui_export_tests
    gui_web_update_tests)
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan -j "$(nproc)" --target "${threaded[@]}"
  ctest --preset tsan -j "$(nproc)" --timeout 300 -L "^($(IFS='|'; echo "${threaded[*]}"))\$" -E '^ProgramKilled'
fi

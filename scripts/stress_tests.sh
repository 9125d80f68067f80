#!/usr/bin/env bash
# Runs the tests that wait for threads, windows or other programs while every processor is kept
# busy by another process (one busy loop per processor, ended when the script ends): the cutting
# tests under ThreadSanitizer, the native cutting tests (AddressSanitizer and UBSan) and the
# window tests under Wine and Xvfb, each a given number of times in a row. Such a test must hold
# on a shared machine: it waits for what it expects, and only a hang ends the wait.
#   scripts/stress_tests.sh [tsan repeats] [native repeats] [window repeats]   (default 50 50 3)
#   scripts/stress_tests.sh --ci [repeats]     scripts/test.sh (what CI runs) under the same load
# Environment: STRESS_CUTTING_FILTER, a gtest filter of the cutting tests (default: all);
# STRESS_WINDOW_TESTS, a ctest -R pattern of the window tests (default: the tests of the Windows
# build that wait for a window, a dialog, a timer, a file or another program); STRESS_BUSY, the
# busy loops (default: one per processor); WINEPREFIX as for scripts/test.sh. 0 repeats skips a
# part. Builds what it runs first (build/tsan, build/native, build/win), then starts the load.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
ci_repeats=0
if [ "${1:-}" = "--ci" ]; then
  ci_repeats=${2:-3}
  set -- 0 0 0
fi
tsan_repeats=${1:-50}
native_repeats=${2:-50}
window_repeats=${3:-3}
cutting_filter=${STRESS_CUTTING_FILTER:-*}
window_tests=${STRESS_WINDOW_TESTS:-'^(cutting_tests|gui_tests|window_test|main_window_test|view_mouse_test|run_errors_test|run_outputs_test|tool_window_test|option_dialogs_test|plugins_window_test|sound_editor_test|definition_window_test|work_files_test|failed_outputs_test|whole_outputs_test|settings_writeback_test)$'}
busy=${STRESS_BUSY:-$(nproc)}
jobs=$(nproc)
export WINEDEBUG=-all

[ "$ci_repeats" -gt 0 ] || "$root/scripts/setup.sh"
if [ "$tsan_repeats" -gt 0 ]; then
  cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DPALDEX_SANITIZE=OFF -DPALDEX_TSAN=ON -DPALDEX_BENCH=OFF >/dev/null
  cmake --build build/tsan -j"$jobs" --target paldex_cutting_tests
fi
if [ "$native_repeats" -gt 0 ]; then
  cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Debug >/dev/null
  cmake --build build/native -j"$jobs" --target paldex_cutting_tests
fi
if [ "$window_repeats" -gt 0 ]; then
  cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/win -j"$jobs"
fi

loops=()
xvfb=""
finish() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$xvfb" ]; then
    wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
  fi
}
trap finish EXIT
for _ in $(seq "$busy"); do
  sh -c 'while :; do :; done' &
  loops+=($!)
done
echo "== $busy busy loops, one per processor"

status=0
for k in $(seq "$ci_repeats"); do
  echo "== scripts/test.sh, run $k of $ci_repeats"
  "$root/scripts/test.sh" || status=1
done
if [ "$tsan_repeats" -gt 0 ]; then
  echo "== cutting tests under ThreadSanitizer, $tsan_repeats times"
  (cd build/tsan/test-scratch/cutting &&
    "$root/build/tsan/tests/paldex_cutting_tests" --gtest_filter="$cutting_filter" \
      --gtest_repeat="$tsan_repeats" --gtest_brief=1) || status=1
fi
if [ "$native_repeats" -gt 0 ]; then
  echo "== native cutting tests, $native_repeats times"
  (cd build/native/test-scratch/cutting &&
    "$root/build/native/tests/paldex_cutting_tests" --gtest_filter="$cutting_filter" \
      --gtest_repeat="$native_repeats" --gtest_brief=1) || status=1
fi
if [ "$window_repeats" -gt 0 ]; then
  echo "== window tests, $window_repeats times: $window_tests"
  # A display of this run's own: the window tests' pointer and focus are nobody else's.
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb=$!
  read -r -t 30 number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=:$number
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  (cd build/win && ctest --output-on-failure -R "$window_tests" --repeat until-fail:"$window_repeats") || status=1
fi
exit $status

#!/usr/bin/env bash
# Sets up the machine, checks the layer order (scripts/check_layers.py), builds both targets and
# runs every test: the native core tests (with AddressSanitizer and UBSan), the same core tests
# under Wine, and the window tests under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Descriptors inherited from the caller (a lock it holds, say) must not live on in the display
# server and the Wine processes that can outlast this script.
for fd in $(ls /proc/$$/fd 2>/dev/null); do
  [ "$fd" -gt 2 ] && eval "exec $fd>&-" 2>/dev/null
done
jobs=$(nproc)

"$root/scripts/setup.sh"
export WINEDEBUG=-all

echo "== layer check"
python3 "$root/scripts/check_layers.py" "$root"

echo "== native build"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/native -j"$jobs"
echo "== native build with ThreadSanitizer (the worker pool's tests)"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DPALDEX_SANITIZE=OFF -DPALDEX_TSAN=ON -DPALDEX_BENCH=OFF >/dev/null
cmake --build build/tsan -j"$jobs" --target paldex_cutting_tests paldex_work_tests
echo "== windows build"
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win -j"$jobs"

# One display for every window test of the run, and a fresh wineserver tied to it.
wineserver -k 2>/dev/null || true
xvfb_pid=""
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 30 number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=:$number
fi
finish() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap finish EXIT

status=0
echo "== native tests"
(cd build/native && ctest --output-on-failure -j"$jobs") || status=1
echo "== fuzz targets of the readers (a bounded run each)"
FUZZ_SEED=1 "$root/scripts/fuzz.sh" "${PALDEX_FUZZ_SECONDS:-10}" || status=1
echo "== ThreadSanitizer tests"
(cd build/tsan && ctest --output-on-failure -R cutting_tests) || status=1
(cd build/tsan/test-scratch/work && "$root/build/tsan/tests/paldex_work_tests" --gtest_filter='Offset*') || status=1
echo "== windows tests (Wine)"
(cd build/win && ctest --output-on-failure -j4) || status=1
exit $status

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
lanes=${PALDEX_WINE_LANES:-4}  # window-test lanes, see below
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DPALDEX_WINE_LANES="$lanes" >/dev/null
cmake --build build/win -j"$jobs"

# Window tests run in lanes (tests/window/wine_lane.sh): each lane has a display and a Wine
# prefix of its own, so that lanes never share a desktop, a pointer or a keyboard focus. Lane 0
# is the caller's prefix with this run's display; the others get fresh copies of that prefix,
# made while no wineserver runs.
base_prefix=${WINEPREFIX:-$HOME/.wine}
xvfb_pids=()
start_xvfb() {  # starts an Xvfb; its display number goes to lane_number
  local fifo number
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pids+=($!)
  read -r -t 30 number <"$fifo"
  rm -f "$fifo"
  lane_number=$number
}
stop_lanes() {
  wineserver -k 2>/dev/null || true
  for k in $(seq 1 $((lanes - 1))); do WINEPREFIX="$base_prefix-lane$k" wineserver -k 2>/dev/null || true; done
}
stop_lanes
wineserver -w 2>/dev/null || true
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  start_xvfb
  export DISPLAY=:$lane_number
fi
lane_displays=$DISPLAY
for k in $(seq 1 $((lanes - 1))); do
  rm -rf "$base_prefix-lane$k"
  cp -a "$base_prefix" "$base_prefix-lane$k"
  start_xvfb
  lane_displays="$lane_displays :$lane_number"
done
export PALDEX_LANE_DISPLAYS=$lane_displays
finish() {
  stop_lanes
  for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap finish EXIT
# Each lane's desktop is up before its first window test (lane 0's is the tests' own fixture).
desktops=()
for k in $(seq 1 $((lanes - 1))); do
  PALDEX_WINE_LANE=$k bash "$root/tests/window/run_window_test.sh" --desktop &
  desktops+=($!)
done
for pid in "${desktops[@]}"; do wait "$pid" || true; done

status=0
echo "== native tests"
(cd build/native && ctest --output-on-failure -j"$jobs") || status=1
echo "== fuzz targets of the readers (a bounded run each)"
FUZZ_SEED=1 "$root/scripts/fuzz.sh" "${PALDEX_FUZZ_SECONDS:-10}" || status=1
echo "== ThreadSanitizer tests"
(cd build/tsan && ctest --output-on-failure -R cutting_tests) || status=1
(cd build/tsan/test-scratch/work && "$root/build/tsan/tests/paldex_work_tests" --gtest_filter='Offset*') || status=1
echo "== windows tests (Wine)"
(cd build/win && ctest --output-on-failure -j"$((lanes + 2))") || status=1
exit $status

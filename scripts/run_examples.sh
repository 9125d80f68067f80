#!/usr/bin/env bash
# Sets up the machine, builds paldex.exe and runs the bundled example as a batch job under Wine:
# examples/sample.nc against the example block (the INITIAL SIZE of examples/paldex.ini), in a
# copy of examples/ in build/examples-run/, saving the cut model as DMF and STL; then shows the
# cut model in the program's window and saves a PNG of the view with the program's own capture
# key (Ctrl+P); prints where the results are and the batch run's exit code.
#   scripts/run_examples.sh            the batch run
#   scripts/run_examples.sh --window   the program in its window on the examples instead (extra
#                                      arguments go to the program)
# Runs on the current DISPLAY or a private Xvfb. For the tests: PALDEX_EXAMPLES_EXE names a
# paldex.exe already built (no set-up, no build) and PALDEX_EXAMPLES_RUN the folder of the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
exe="${PALDEX_EXAMPLES_EXE:-}"
if [ -z "$exe" ]; then
  "$root/scripts/setup.sh"
  cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/win -j"$(nproc)" --target paldex
  exe="$root/build/win/bin/paldex.exe"
fi
export WINEDEBUG=-all
run="${PALDEX_EXAMPLES_RUN:-$root/build/examples-run}"
rm -rf "$run"
cp -r "$root/examples" "$run"
cp "$root/resources/paldex.mes" "$run/"  # English texts in the log
cd "$run"

# Without a display, a private Xvfb for the whole job (the capture needs a window).
. "$root/scripts/private_display.sh"

if [ "${1:-}" = "--window" ]; then
  shift
  status=0
  wine "$exe" "$@" || status=$?
  exit $status
fi

# Shows model in the program's window, presses Ctrl+P (the view is written as tmp.png in the
# current folder), closes the window and renames the picture to png. The program would open the
# picture with the shell's viewer: that is switched off for this start. 0 when png was written.
capture_view() {
  local model=$1 png=$2 wnd="" pid
  rm -f tmp.png "$png"
  WINEDLLOVERRIDES="iexplore.exe=d;winebrowser.exe=d" wine "$exe" -D "$model" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 150); do
    wnd=$(xdotool search --name "$(basename "$model")" 2>/dev/null | head -n 1) || true
    [ -n "$wnd" ] && break
    sleep 0.2
  done
  if [ -n "$wnd" ]; then
    sleep 1  # the first paint
    xdotool key --window "$wnd" ctrl+p 2>/dev/null || true
    for _ in $(seq 50); do
      [ -s tmp.png ] && break
      sleep 0.2
    done
    sleep 0.5  # the file is complete once the key has been handled
    xdotool key --window "$wnd" alt+F4 2>/dev/null || true
  fi
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -s tmp.png ] && mv tmp.png "$png"
}

# The block of the example settings, "(x1,y1,z1,x2,y2,z2)" minimum corner first; -D takes the
# maximum corner first.
size=$(sed -n 's/^INITIAL SIZE=(\(.*\)).*/\1/p' paldex.ini | tr -d ' \r')
IFS=, read -r x1 y1 z1 x2 y2 z2 <<<"$size"
block="-D($x2,$y2,$z2,$x1,$y1,$z1)"

status=0
wine "$exe" -X6 "$block" sample.nc -O "$run\\sample.dmf" || status=$?
[ "$status" -eq 0 ] && { wine "$exe" -D "$run\\sample.dmf" -O "$run\\sample.stl,b" || status=$?; }
[ "$status" -eq 0 ] && { capture_view sample.dmf sample.png || true; }

echo
echo "batch run of sample.nc on the example block $block: exit code $status"
[ -f sample.dmf ] && echo "  cut model (DMF):  $run/sample.dmf"
[ -f sample.stl ] && echo "  cut model (STL):  $run/sample.stl"
[ -f paldex.log ] && echo "  log:              $run/paldex.log"
for f in interference.txt interference2.txt limitp.txt limitsp.txt length.txt height.txt chip-w.txt; do
  [ -f "$f" ] && echo "  run file:         $run/$f"
done
if [ -f sample.png ]; then
  echo "  view (PNG):       $run/sample.png"
else
  echo "  view (PNG):       not written (the window did not come up or did not take the key)"
fi
exit "$status"

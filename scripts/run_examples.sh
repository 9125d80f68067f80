#!/usr/bin/env bash
# Sets up the machine, builds paldex.exe and runs the bundled example as a batch job under Wine:
# examples/sample.nc against the example block (the INITIAL SIZE of examples/paldex.ini), in a
# copy of examples/ in build/examples-run/, saving the cut model as DMF and STL; then prints where
# the results are and the program's exit code.
#   scripts/run_examples.sh            the batch run
#   scripts/run_examples.sh --window   the program in its window on the examples instead (extra
#                                      arguments go to the program)
# Runs on the current DISPLAY or a private Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win -j"$(nproc)" --target paldex
export WINEDEBUG=-all
exe="$root/build/win/bin/paldex.exe"
run="$root/build/examples-run"
rm -rf "$run"
cp -r "$root/examples" "$run"
cp "$root/resources/paldex.mes" "$run/"  # English texts in the log
cd "$run"

wine_run() {
  if [ -z "${DISPLAY:-}" ]; then xvfb-run -a wine "$@"; else wine "$@"; fi
}

if [ "${1:-}" = "--window" ]; then
  shift
  wine_run "$exe" "$@"
  exit $?
fi

# The block of the example settings, "(x1,y1,z1,x2,y2,z2)" minimum corner first; -D takes the
# maximum corner first.
size=$(sed -n 's/^INITIAL SIZE=(\(.*\)).*/\1/p' paldex.ini | tr -d ' \r')
IFS=, read -r x1 y1 z1 x2 y2 z2 <<<"$size"
block="-D($x2,$y2,$z2,$x1,$y1,$z1)"

status=0
wine_run "$exe" -X6 "$block" sample.nc -O "$run\\sample.dmf" || status=$?
[ "$status" -eq 0 ] && { wine_run "$exe" -D "$run\\sample.dmf" -O "$run\\sample.stl,b" || status=$?; }

echo
echo "batch run of sample.nc on the example block $block: exit code $status"
[ -f sample.dmf ] && echo "  cut model (DMF):  $run/sample.dmf"
[ -f sample.stl ] && echo "  cut model (STL):  $run/sample.stl"
[ -f paldex.log ] && echo "  log:              $run/paldex.log"
for f in interference.txt interference2.txt limitp.txt limitsp.txt length.txt height.txt chip-w.txt; do
  [ -f "$f" ] && echo "  run file:         $run/$f"
done
echo "  (a PNG of the view cannot be asked for from the command line)"
exit "$status"

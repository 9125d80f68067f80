#!/usr/bin/env bash
# The README's main job: scripts/run_examples.sh on the bundled examples with the built
# paldex.exe. It must end with exit code 0 and print where each result is; every file it names
# exists and is checked by readers of its own: the DMF and the binary STL against the example's
# cut (batch_models.py), the PNG by pngcheck and ImageMagick (the view's size, not one colour).
#   run_examples_test.sh <paldex.exe> <scratch>
set -u
exe=$1 scratch=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/wine_lane.sh"
wine_test_begin "$scratch"
run="$scratch/examples-run"
out=$(PALDEX_EXAMPLES_EXE="$exe" PALDEX_EXAMPLES_RUN="$run" bash "$root/scripts/run_examples.sh" 2>&1)
status=$?
echo "$out"
[ $status = 0 ] || fail "run_examples.sh ended with $status"
echo "$out" | grep -q "exit code 0$" || fail "the batch run's exit code is not printed as 0"
for what in "cut model (DMF):  $run/sample.dmf" "cut model (STL):  $run/sample.stl" "log:              $run/paldex.log" \
    "view (PNG):       $run/sample.png"; do
  echo "$out" | grep -qF "$what" || fail "not printed: $what"
done
for f in sample.dmf sample.stl paldex.log sample.png; do
  [ -s "$run/$f" ] || fail "$f missing or empty"
done
printf 'dmf_cut %s\nstl_binary %s\n' "$run/sample.dmf" "$run/sample.stl" >"$scratch/expect.txt"
# batch_models.py checks the example's cut on a block from 0 to 30; the bundled block lies where
# the example settings put it (INITIAL SIZE, minimum corner first), so its heights are given.
settings_block "$root/examples/paldex.ini"
python3 - "$here" "$scratch/expect.txt" "$z2" "$z1" <<'PY' || fail "the models do not hold the example's cut"
import sys
sys.path.insert(0, sys.argv[1])
import batch_models
top, bottom = float(sys.argv[3]), float(sys.argv[4])
batch_models.TOP, batch_models.DEEPEST, batch_models.BOTTOM = top, top - 5.0, bottom
sys.exit(batch_models.main(sys.argv[2]))
PY
if [ -s "$run/sample.png" ]; then
  pngcheck -q "$run/sample.png" >/dev/null || fail "pngcheck rejects sample.png"
  size=$(identify -format '%w %h' "$run/sample.png" 2>/dev/null)
  read -r w h <<<"$size"
  [ "${w:-0}" -ge 200 ] && [ "${h:-0}" -ge 200 ] || fail "sample.png is only ${size:-unreadable}"
  colours=$(identify -format '%k' "$run/sample.png" 2>/dev/null)
  [ "${colours:-0}" -ge 8 ] || fail "sample.png holds ${colours:-no} colours: no shaded model"
fi
[ $failed = 0 ] && echo "run_examples: all checks passed"
exit $failed

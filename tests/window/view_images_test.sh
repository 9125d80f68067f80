#!/usr/bin/env bash
# The view's pictures under Wine, checked by tools outside the program:
#   view_images_test.sh <paldex_gui_tests.exe> <view_window_driver.exe> <paldex.exe> <examples> <scratch>
# 1. the view render tests write their PNGs (fixture grids at several views, the incremental
#    redraws and the full renders they must equal); pngcheck accepts every file and ImageMagick's
#    compare finds no pixel between each incremental redraw and its full render;
# 2. paldex.exe on a copy of the example settings shows the block shaded (view_window_driver),
#    and its screenshot is a valid PNG too.
set -u
gui_tests=$1 driver=$2 paldex=$3 examples=$4 scratch=$5
here=$(cd "$(dirname "$0")" && pwd)
failed=0
fail() { echo "FAILED: $*"; failed=1; }
rm -rf "$scratch"
mkdir -p "$scratch/renders" "$scratch/example"
cd "$scratch/renders" || exit 1
bash "$here/run_window_test.sh" "$gui_tests" --gtest_filter='ViewRender.*' || fail "the view render tests"
shopt -s nullglob
pngs=(view_*.png)
[ ${#pngs[@]} -ge 10 ] || fail "only ${#pngs[@]} PNG files written"
for f in "${pngs[@]}"; do
  pngcheck -q "$f" >/dev/null || fail "pngcheck rejects $f"
done
for c in middle edge every_node; do
  ae=$(compare -metric AE "view_full_$c.png" "view_incremental_$c.png" null: 2>&1)
  [ "$ae" = "0" ] || fail "incremental redraw ($c) differs from the full render in $ae pixels"
done
cp "$examples"/* "$scratch/example/"
cd "$scratch/example" || exit 1
bash "$here/run_window_test.sh" "$driver" "$paldex" "$scratch/example" || fail "paldex.exe shows the block"
[ -f view_window.png ] && { pngcheck -q view_window.png >/dev/null || fail "pngcheck rejects view_window.png"; }
[ $failed = 0 ] && echo "view images: all checks passed"
exit $failed

#!/usr/bin/env bash
# Runs the work-edit window tests, then checks what they saved: the model with the independent
# DMF reader (every height as the test computed it) and the view image with pngcheck (a valid
# PNG of the view's size).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1
scratch=$2
bash "$here/run_window_test.sh" "$exe"
dir="$scratch/edits"
expect="$dir/expect.txt"
[ -f "$expect" ] || { echo "no expect.txt: the test did not get to its saves"; exit 1; }
tr -d '\r' <"$expect" >"$dir/expect.lf"
read -r model nx ny < <(sed -n 1p "$dir/expect.lf")
read -r image width height < <(sed -n 2p "$dir/expect.lf")
want_heights=$(sed -n 3p "$dir/expect.lf")
out=$(python3 "$here/../work/dmf_reader.py" --cells "$dir/$model")
echo "$out" | grep -qx "nx=$nx" || { echo "reader: nx differs from $nx"; exit 1; }
echo "$out" | grep -qx "ny=$ny" || { echo "reader: ny differs from $ny"; exit 1; }
echo "$out" | grep -qx "size_ok=1" || { echo "reader: size does not match the header"; exit 1; }
got_heights=$(echo "$out" | grep "^heights=")
[ "$got_heights" = "$want_heights" ] || { echo "reader: the heights differ from the grid computed in the test"; exit 1; }
pngcheck -q "$dir/$image" || { echo "pngcheck refused $image"; exit 1; }
size=$(identify -format "%w %h" "$dir/$image")
[ "$size" = "$width $height" ] || { echo "$image is $size, the view $width $height"; exit 1; }
echo "independent reader: $model holds the merged grid; $image is a $size PNG"

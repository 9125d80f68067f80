#!/usr/bin/env bash
# Runs the work-edit window tests, then checks what they saved: the models with the independent
# DMF reader (every height as the test computed it), the view image with pngcheck (a valid PNG
# of the view's size), and the settings the block definitions wrote with crudini (an INI reader
# nobody here wrote), against what the tests left in their folders.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1
scratch=$2
bash "$here/run_window_test.sh" "$exe" --gtest_filter=-DialogNumbers.*
. "$here/check_settings.sh"

# check_model <folder> <model> <nx> <ny> <heights line>
check_model() {
  local out
  out=$(python3 "$here/../work/dmf_reader.py" --cells "$1/$2")
  echo "$out" | grep -qx "nx=$3" || { echo "reader: $2: nx differs from $3"; exit 1; }
  echo "$out" | grep -qx "ny=$4" || { echo "reader: $2: ny differs from $4"; exit 1; }
  echo "$out" | grep -qx "size_ok=1" || { echo "reader: $2: size does not match the header"; exit 1; }
  [ "$(echo "$out" | grep "^heights=")" = "$5" ] ||
    { echo "reader: $2: the heights differ from the grid computed in the test"; exit 1; }
  echo "independent reader: $2 holds the grid the test computed"
}

dir="$scratch/edits"
expect="$dir/expect.txt"
[ -f "$expect" ] || { echo "no expect.txt: the test did not get to its saves"; exit 1; }
tr -d '\r' <"$expect" >"$dir/expect.lf"
read -r model nx ny < <(sed -n 1p "$dir/expect.lf")
read -r image width height < <(sed -n 2p "$dir/expect.lf")
check_model "$dir" "$model" "$nx" "$ny" "$(sed -n 3p "$dir/expect.lf")"
pngcheck -q "$dir/$image" || { echo "pngcheck refused $image"; exit 1; }
size=$(identify -format "%w %h" "$dir/$image")
[ "$size" = "$width $height" ] || { echo "$image is $size, the view $width $height"; exit 1; }
echo "pngcheck: $image is a $size PNG"

dir="$scratch/loads"
[ -f "$dir/expect.txt" ] || { echo "no expect.txt: the load test did not get to its save"; exit 1; }
tr -d '\r' <"$dir/expect.txt" >"$dir/expect.lf"
read -r model nx ny < <(sed -n 1p "$dir/expect.lf")
check_model "$dir" "$model" "$nx" "$ny" "$(sed -n 2p "$dir/expect.lf")"

dir="$scratch/defines"
[ -f "$dir/settings.txt" ] || { echo "no settings.txt: the definition test did not get to its end"; exit 1; }
check_settings "$dir/paldex.ini" "$dir/settings.txt" || exit 1
echo "crudini: the block definitions' settings are in the file after exit"

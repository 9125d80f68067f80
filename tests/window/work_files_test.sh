#!/usr/bin/env bash
# Runs the file-command window tests, then reads the model they saved with the independent DMF
# reader: it must be well formed and hold the grid the window reported.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$1
scratch=$2
bash "$here/run_window_test.sh" "$exe"
expect="$scratch/round_trip/expect.txt"
[ -f "$expect" ] || { echo "no expect.txt: the round trip did not get to its saves"; exit 1; }
read -r name nx ny bottom < <(tr -d '\r' <"$expect")
out=$(python3 "$here/../work/dmf_reader.py" "$scratch/round_trip/$name")
echo "$out" | grep -qx "nx=$nx" || { echo "reader: $out"; exit 1; }
echo "$out" | grep -qx "ny=$ny" || { echo "reader: $out"; exit 1; }
echo "$out" | grep -q "^bottom=" || { echo "reader: $out"; exit 1; }
python3 -c "import sys; sys.exit(abs(float(sys.argv[1]) - float(sys.argv[2])) > 1e-6)" \
  "$(echo "$out" | sed -n 's/^bottom=//p')" "$bottom" || { echo "reader: bottom differs from $bottom"; exit 1; }
echo "$out" | grep -qx "size_ok=1" || { echo "reader: $out"; exit 1; }
echo "independent reader: $name holds $nx x $ny"
# The STL forms picked in the save dialog's type box, read by admesh: one closed part holding
# the 20 x 10 x 5 block.
for stl in a.STL b.STL; do
  out=$(admesh "$scratch/save_filters/$stl" 2>&1)
  echo "$out" | grep -q "Number of parts *: *1 " || { echo "admesh: $stl is not one part"; exit 1; }
  volume=$(echo "$out" | sed -n 's/.*Volume *: *\([0-9.]*\).*/\1/p')
  python3 -c "import sys; sys.exit(abs(float(sys.argv[1]) - 1000.0) > 0.01)" "$volume" ||
    { echo "admesh: $stl holds $volume cubic mm, not the block's 1000"; exit 1; }
done
echo "admesh: the text and binary STL saves each hold the block"
# The model kept through the refused damaged compressed files: cell for cell the DMF inside the
# good file, as wimlib's decoder and the independent DMF reader make it out.
list=$(mktemp)
printf 'dmf_decoded_from:%s %s\n' "$here/../data/work/example_cut.DMFZ" "$scratch/damaged_dmfz/kept.DMF" >"$list"
python3 "$here/batch_models.py" "$list" || { rm -f "$list"; exit 1; }
rm -f "$list"

#!/usr/bin/env bash
# The optimised-output run (-X7 with [Optimize] OPT-NC=YES) of paldex.exe on the example's set-up,
# for a table of programs; each optimised program is read as a machine would run it:
#   - LinuxCNC's rs274 reads it to its end without an error, its rapids pass the escape height
#     over the block and never below the ends of the air moves they replace, and no word exceeds
#     a 32-bit word of least increments (opt_nc_check.py);
#   - our own nc_trace reads it with the example's definitions without an error;
#   - run again (-X6) on the same set-up, it cuts the block as its source did, cell for cell within
#     half the least increment its rounded words may move a step by (batch_models.py, through the
#     independent DMF reader).
#   opt_nc_machine_test.sh <paldex.exe> <nc_trace.exe> <scratch>
set -u
exe=$(realpath "$1") trace=$(realpath "$2") scratch=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
command -v rs274 >/dev/null || { echo "FAILED: rs274 (linuxcnc-uspace) is missing: scripts/setup.sh installs it"; exit 1; }
. "$here/wine_lane.sh"
wine_test_begin "$scratch"
block="-D(100,100,30,0,0,0)"  # the example settings' block, maximum corner first

# Each program starts as the example does: tool 2 with its length offset H02, G54.
head='%
G21 G90 G17 G40 G49 G80
T0202 M06'
tail='G00 Z50.
M05
M30
%'
declare -A programs
programs[pocket]="$head
G54 G00 X10. Y10. S3000 M03
G43 H02 Z10.
G01 Z-0.5 F300.
X40.
Y20.
X10.
Y30.
X40.
G00 Z5.
X10. Y10.
G01 Z-1.5 F300.
X40.
Y30.
X10.
Y10.
Z-3. F150.
X40. Y30.
$tail"
programs[planes]="$head
G54 G00 X10. Y10. S3000 M03
G43 H02 Z10.
G01 Z-1. F300.
G19 G03 Y20. Z-1. J5. K0.
G17 G03 X15. Y25. I5. J0.
G18 G02 X25. Z-1. I5. K0.
G17 G02 X35. Y25. I5. J0.
G19 G02 Y35. Z-1. J5. K0.
$tail"
programs[helix]="$head
G54 G00 X30. Y30. S3000 M03
G43 H02 Z10.
G01 Z0.5 F300.
G03 X30. Y30. Z-1.5 I10. J0. F200.
G03 X30. Y30. Z-3.5 I10. J0.
$tail"
programs[tool_change]="$head
G54 G00 X10. Y10. S3000 M03
G43 H02 Z10.
G01 Z-1. F300.
X40.
G00 Z50.
T0302 M06
G00 X50. Y50. S2000 M03
G43 H02 Z10.
G01 Z-2. F250.
X60. Y60.
$tail"
programs[subprograms]="$head
G54 G00 X10. Y10. S3000 M03
G43 H02 Z10.
M98 P1000
G00 X30. Y10.
M98 P1000
G00 X50. Y10.
M198 P2000
$tail
O1000
G01 Z-1. F300.
Y40.
G00 Z5.
M99"
programs[cycles]="$head
G54 G00 X10. Y10. S3000 M03
G43 H02 Z10.
G81 X10. Y10. Z-3. R2. F100.
X20.
G83 X30. Y10. Z-6. R2. Q2. F100.
X40.
G73 X50. Y10. Z-4. R2. Q1. F100.
G80
$tail"
programs[beside]="$head
G54 G00 X-55. Y25. S3000 M03
G43 H02 Z5.
M08
G01 Z-2. F300.
X0.
M09
$tail"

for name in sample pocket planes helix tool_change subprograms cycles beside; do
  dir="$scratch/$name"
  cp -r "$root/tests/data/examples" "$dir"
  printf '\n[Optimize]\nOPT-NC=YES\n' >>"$dir/paldex.ini"
  if [ "$name" = sample ]; then
    cp "$dir/sample.nc" "$dir/program.nc"
  else
    printf '%s\n' "${programs[$name]}" >"$dir/program.nc"
  fi
  if [ "$name" = subprograms ]; then
    # M198 calls the file O2000 beside the program (the example's controller turns it into M98).
    sed -i "/REPLACE 'M198'/d" "$dir/zezuv.ctl"
    printf 'G01 Z-1.5 F300.\nY40.\nG00 Z5.\nM99\n' >"$dir/O2000"
  fi
  (cd "$dir" && wine "$exe" -X7 "$block" program.nc -O "$dir/source.dmf") || fail "$name: -X7 ended with $?"
  opt="$dir/OPTNC.NC"
  [ -s "$opt" ] || { fail "$name: no optimised program"; continue; }
  [ -s "$dir/source.dmf" ] || fail "$name: the source run saved no model"
  grep -qE 'M(98|99|198)' "$opt" && fail "$name: the optimised program calls or returns from a subprogram"
  # The example's frame: G54 (25, 25, -68) plus EXOFS Z -0.5 puts the program on the block.
  python3 "$here/opt_nc_check.py" "$opt" 25,25,-68.5 100,100,30 6 3.0 1000 || fail "$name: rs274's reading"
  out=$(cd "$dir" && wine "$trace" -c zezuv.ctl -m zivar.mtl -t atc.ttl -p 0,0,30 OPTNC.NC 2>&1 >"$dir/trace.txt")
  status=$?
  [ $status = 0 ] || fail "$name: nc_trace ended with $status: $out $(tail -3 "$dir/trace.txt")"
  cp "$opt" "$dir/again.nc"
  (cd "$dir" && wine "$exe" -X6 "$block" again.nc -O "$dir/again.dmf") || fail "$name: -X6 of the optimised program ended with $?"
  cut=$(python3 -c "import sys; sys.path.insert(0, '$here'); import batch_models as b
_, _, h = b.dmf_grid(sys.argv[1]); print(sum(1 for v in (h or []) if v < 30.0 - 1e-3))" "$dir/source.dmf" 2>&1)
  [ "${cut:-0}" -gt 100 ] 2>/dev/null || fail "$name: the source run cut ${cut:-nothing}"
  printf 'resimulated_of:%s %s\n' "$dir/source.dmf" "$dir/again.dmf" >"$dir/expect.txt"
  python3 "$here/batch_models.py" "$dir/expect.txt" || fail "$name: the optimised program cuts another model"
  echo "$name: checked"
done
[ $failed = 0 ] && echo "opt_nc_machine: all checks passed"
exit $failed

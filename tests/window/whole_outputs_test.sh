#!/usr/bin/env bash
# Copies of paldex.exe side by side in one folder, as a shop's scripts start them, and killed:
#   - rounds of eight -X7 jobs at once, each with its own program, saving to one -O name, in one
#     folder: every job ends with exit code 0; OPTNC.NC, CUTDATA.TXT and the model afterwards are
#     byte for byte those of one of the jobs run alone (in a folder of its own), and paldex.log
#     holds every job's name line once, every line whole;
#   - -X7 runs killed at random moments: OPTNC.NC and CUTDATA.TXT are each the previous file or
#     the new one, never a mix of the two; the program is put in place before its cutting data,
#     so a new cutting data file never stands beside the previous program; the next run's
#     outputs leave no scratch file of the killed ones;
#   - a -O save onto a model that another program holds open: held for a moment, the save waits
#     and succeeds; held throughout, the batch fails (exit 5) with the message that the file is in
#     use, not the full disk's, and the file keeps its bytes (DMF, STL and VRML alike).
#   whole_outputs_test.sh <paldex.exe> <file_holder.exe> <scratch>
set -u
exe=$(realpath "$1") holder=$(realpath "$2") scratch=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/wine_lane.sh"
wine_test_begin "$scratch"
# The block of the example settings, maximum corner first.
settings_block "$root/examples/paldex.ini"
jobs=8

# A folder with the example's set-up, optimised program and text cutting data on.
new_folder() {
  cp -r "$root/examples" "$1"
  rm -f "$1/sample.nc"
  printf '\n[Optimize]\nOPT-NC=YES\nCUT-DATA=YES\n' >>"$1/paldex.ini"
}

# Program k: passes over the block whose depth and step depend on k; $2 passes (120: a run
# of about half a second).
program() {
  python3 - "$1" "${2:-120}" <<'EOF'
import sys
k, passes = int(sys.argv[1]), int(sys.argv[2])
print("%\nG21 G90 G17 G40 G49 G80\nT2 M06\nG54 G00 X5. Y5. S3000 M03\nG43 H02 Z10.")
print("G01 Z-%.1f F300." % (0.5 + 0.1 * k))
y = 5.0
for i in range(passes):
    x = 70.0 if i % 2 == 0 else 5.0
    print("X%.1f" % x)
    y += (0.4 + 0.02 * k) * 120 / passes
    print("Y%.2f" % y)
print("G00 Z50.\nM05\nM30\n%")
EOF
}

# The references: each program run alone, in a folder of its own.
for k in $(seq 1 $jobs); do
  new_folder "$scratch/alone$k"
  program $k >"$scratch/alone$k/p$k.nc"
  (cd "$scratch/alone$k" && wine "$exe" -X7 "$block" "p$k.nc" -O "$scratch/alone$k/out.dmf") &
done
wait
for k in $(seq 1 $jobs); do
  for f in OPTNC.NC CUTDATA.TXT out.dmf; do
    [ -s "$scratch/alone$k/$f" ] || fail "the run of program $k alone wrote no $f"
  done
done
[ $failed = 0 ] || exit 1
cmp -s "$scratch/alone1/OPTNC.NC" "$scratch/alone2/OPTNC.NC" && fail "two programs give one optimised program"

# Which reference file equals $1 (its program number), or nothing.
which_job() {
  for k in $(seq 0 $jobs); do
    [ -d "$scratch/alone$k" ] && cmp -s "$1" "$scratch/alone$k/$2" && { echo $k; return; }
  done
}

# Every line of the log is a blank line or a whole time-stamped line; each name once.
check_log() {
  python3 - "$1" "${@:2}" <<'EOF' || fail "paldex.log after round $round"
import re, sys
data = open(sys.argv[1], "rb").read()
lines = data.split(b"\r\n")
bad = [l for l in lines if l and not re.fullmatch(rb"\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\x81\x46[^\r\n]+", l)]
names = [l.split(b"\x81\x46", 1)[1] for l in lines if l and l not in bad]
missing = [n for n in sys.argv[2:] if names.count(n.encode()) != 1]
# Each job ends its entry with a blank line.
blanks = sum(1 for l in lines[:-1] if not l)
if bad or missing or blanks != len(sys.argv) - 2 or lines[-1]:
    print("torn or stray lines:", bad[:5], "names not there once:", missing, "blank lines:", blanks)
    sys.exit(1)
EOF
}

# Rounds of eight jobs at once in one folder.
shared="$scratch/shared"
new_folder "$shared"
logged=()
for round in 1 2 3; do
  for k in $(seq 1 $jobs); do
    name="r${round}p$k.nc"
    program $k >"$shared/$name"
    logged+=("$name")
  done
  pids=()
  for k in $(seq 1 $jobs); do
    (cd "$shared" && wine "$exe" -X7 "$block" "r${round}p$k.nc" -O "$shared/out.dmf") &
    pids+=($!)
  done
  for k in $(seq 1 $jobs); do
    wait ${pids[$((k - 1))]} || fail "round $round: job $k ended with $?: $(grep -a -A2 "r${round}p$k.nc" "$shared/paldex.log" | tail -2)"
  done
  nc=$(which_job "$shared/OPTNC.NC" OPTNC.NC)
  cut=$(which_job "$shared/CUTDATA.TXT" CUTDATA.TXT)
  model=$(which_job "$shared/out.dmf" out.dmf)
  [ -n "$nc" ] || fail "round $round: OPTNC.NC is no job's whole program"
  [ -n "$cut" ] || fail "round $round: CUTDATA.TXT is no job's whole data"
  [ -n "$model" ] || fail "round $round: out.dmf is no job's whole model"
  check_log "$shared/paldex.log" "${logged[@]}"
  left=$(cd "$shared" && ls | grep -c '\.tmp$')
  [ "$left" = 0 ] || fail "round $round: scratch files left: $(cd "$shared" && ls | grep '\.tmp$')"
  echo "round $round: OPTNC.NC of job ${nc:-none}, CUTDATA.TXT of job ${cut:-none}, out.dmf of job ${model:-none}"
done

# Kills at random moments of a run of a long program (its reference run alone as job 0) over the
# outputs of program 1.
new_folder "$scratch/alone0"
program 2 480 >"$scratch/alone0/p0.nc"
(cd "$scratch/alone0" && wine "$exe" -X7 "$block" p0.nc) || fail "the long program alone ended with $?"
killed="$scratch/killed"
new_folder "$killed"
cp "$scratch/alone0/p0.nc" "$killed/"
cp "$scratch/alone1/OPTNC.NC" "$scratch/alone1/CUTDATA.TXT" "$killed/"
old=0 new=0
cd "$killed"
for delay in 0.1 0.3 0.5 0.7 0.9 1.1 1.3 1.5 1.7 1.9; do
  wine "$exe" -X7 "$block" p0.nc &  # its id is the program's own: wine runs it in its process
  pid=$!
  sleep "$(printf '%s + %d / 1000\n' $delay $((RANDOM % 200)) | bc -l)"
  kill -9 $pid 2>/dev/null
  wait $pid 2>/dev/null
  for f in OPTNC.NC CUTDATA.TXT; do
    k=$(which_job "$killed/$f" $f)
    case "$k" in
      1) [ $f = OPTNC.NC ] && old=$((old + 1)) ;;
      0) [ $f = OPTNC.NC ] && new=$((new + 1)) ;;
      *) fail "killed after $delay s: $f is neither the previous file nor the new one" ;;
    esac
  done
  [ "$(which_job "$killed/OPTNC.NC" OPTNC.NC)" = "$(which_job "$killed/CUTDATA.TXT" CUTDATA.TXT)" ] ||
    [ "$(which_job "$killed/OPTNC.NC" OPTNC.NC)" = 0 ] || fail "killed after $delay s: the cutting data is new, the program old"
  cp "$scratch/alone1/OPTNC.NC" "$scratch/alone1/CUTDATA.TXT" "$killed/"
done
cd - >/dev/null
echo "kills: $old left the previous OPTNC.NC, $new the new one"
[ $old -gt 0 ] || fail "no kill came before the end of a run: the kills test nothing"
[ $new -gt 0 ] || echo "(no kill came after a run had put its files in place)"
(cd "$killed" && wine "$exe" -X7 "$block" p0.nc) || fail "the run after the kills ended with $?"
[ "$(which_job "$killed/OPTNC.NC" OPTNC.NC)" = 0 ] || fail "the run after the kills: OPTNC.NC is not the long program's"
left=$(cd "$killed" && ls | grep '\.tmp$')
[ -z "$left" ] || fail "scratch files of the killed runs are left after the next run: $left"

# A -O save onto a model another program holds open.
held="$scratch/held"
new_folder "$held"
program 1 >"$held/p1.nc"
printf 'the previous model' >"$held/out.dmf"
rm -f "$held/ready"
wine "$holder" "$held/out.dmf" 1500 "$held/ready" &
hold=$!
for i in $(seq 1 100); do [ -f "$held/ready" ] && break; sleep 0.1; done
[ -f "$held/ready" ] || fail "the holder did not open the model"
(cd "$held" && wine "$exe" -X6 "$block" p1.nc -O "$held/out.dmf")
rc=$?
wait $hold
[ $rc = 0 ] || fail "a save onto a model held for a moment ended with $rc: $(tail -3 "$held/paldex.log")"
[ "$(head -c 6 "$held/out.dmf")" = PALDEX ] || fail "a save onto a model held for a moment did not write it"
# Held throughout, for each kind of model file the batch writes.
for name in out.dmf out.stl out.wrl; do
  printf 'the previous model' >"$held/$name"
  rm -f "$held/ready" "$held/paldex.log"
  wine "$holder" "$held/$name" 20000 "$held/ready" &
  hold=$!
  for i in $(seq 1 100); do [ -f "$held/ready" ] && break; sleep 0.1; done
  (cd "$held" && wine "$exe" -X6 "$block" p1.nc -O "$held/$name")
  rc=$?
  kill $hold 2>/dev/null
  wait $hold 2>/dev/null
  [ $rc = 5 ] || fail "a save onto $name held throughout ended with $rc, not 5"
  [ "$(cat "$held/$name")" = "the previous model" ] || fail "the held $name lost its bytes"
  # The example's settings give Japanese texts (Shift-JIS).
  python3 - "$held/paldex.log" <<'EOF' || fail "the log does not name $name in use: $(iconv -f cp932 -t utf-8 "$held/paldex.log")"
import sys
log = open(sys.argv[1], "rb").read().decode("cp932")
sys.exit(0 if ("使用中のファイルです" in log or "This file is in use" in log) and "Disk Over" not in log else 1)
EOF
done
left=$(cd "$held" && ls | grep '\.tmp$')
[ -z "$left" ] || fail "the failed save left $left"
[ $failed = 0 ] && echo "whole_outputs: all checks passed"
exit $failed

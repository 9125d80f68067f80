#!/usr/bin/env bash
# Unattended jobs whose outputs cannot be put in place, in the real paldex.exe under Wine:
#   - for each output a run or a report writes (optimised program, cutting data, cutting report,
#     limit log, required-value file, interference log, alarm file): held open by another program
#     throughout, and on a full disk, the job ends with exit code 12, the file keeps its previous
#     bytes, paldex.log names it with the cause, and no scratch file is left; a job with a failed
#     output saves no -O model either;
#   - a folder in the target's place and a read-only folder are named as such in the log (beside
#     the message of a -O model too), and a folder is not waited for as a held file is;
#   - a scratch file of another computer's job (the same process id, another computer's name, or
#     this computer's name from another installation) survives the stale-scratch cleanup of an
#     output to its target; one of this computer whose process has ended goes;
#   - -O names of 244 to 255 characters are written (their scratch names stay within the limit).
# A full disk is a file size limit (the process's writes past it fail), or, for the alarm file
# (each alarm is also a line of paldex.log, which must stay writable), a small full file system
# with the log in another folder; a read-only folder is a small file system mounted read-only
# (root, as the tests run, writes into any folder whatever its mode).
#   failed_outputs_test.sh <paldex.exe> <file_holder.exe> <scratch>
set -u
exe=$(realpath "$1") holder=$(realpath "$2") scratch=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# A small file system left mounted by an earlier run that was killed.
umount "$scratch/alarm_disk/disk" "$scratch/read_only_disk" 2>/dev/null
. "$here/wine_lane.sh"
wine_test_begin "$scratch"
trap 'umount "$scratch/alarm_disk/disk" "$scratch/read_only_disk" 2>/dev/null' EXIT
example_block="-D(100,100,-250,0,0,-280)"
small_block="-D(100,100,10,0,0,0)"

# Program of passes over the example block ($1 passes).
example_program() {
  python3 - "$1" <<'EOF'
import sys
passes = int(sys.argv[1])
print("%\nG21 G90 G17 G40 G49 G80\nT2 M06\nG54 G00 X5. Y5. S3000 M03\nG43 H02 Z10.\nG01 Z-0.5 F300.")
y = 5.0
for i in range(passes):
    print("X%.1f" % (70.0 if i % 2 == 0 else 5.0))
    y += 0.5
    print("Y%.2f" % y)
print("G00 Z50.\nM05\nM30\n%")
EOF
}

# The definitions of a small block (100 x 100 x 10) and two flat end mills; $2: [Define] keys.
small_folder() {
  mkdir -p "$1"
  printf 'MAGAZINE 1 FLAT 10, 25 LENGTH 45 LIMITP 5.0, 5.0, 5.0, 5.0\nMAGAZINE 2 FLAT 8, 25 LENGTH 45\nI1\n' >"$1/run.ttl"
  printf 'PRODUCT NORMAL\nCHECK F0 YES\nMEMORY G54= (0.000000,0.000000,0.000000)\n' >"$1/run.CTL"
  printf 'NAME = TEST\n' >"$1/run.mtl"
  printf '[Table]\nTOOL_TABLE=run.ttl\nCONTROLLER_TABLE=run.CTL\nMACHINE_TABLE=run.mtl\n[DMFdata]\nINITIAL SIZE=(0,0,0,100,100,10)\n[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\nPITCH(WORK)=0.5\n%b' \
    "$2" >"$1/paldex.ini"
}

# Makes the folder $2 of case $1 and sets target (the output's name) and args (the job).
make_case() {
  local dir=$2
  case $1 in
    optnc | cutdata)
      cp -r "$root/examples" "$dir"
      rm -f "$dir/sample.nc"
      if [ $1 = optnc ]; then
        printf '\n[Optimize]\nOPT-NC=YES\n' >>"$dir/paldex.ini"
        target=OPTNC.NC
      else
        printf '\n[Optimize]\nCUT-DATA=YES\n' >>"$dir/paldex.ini"
        target=CUTDATA.TXT
      fi
      example_program 120 >"$dir/p.nc"
      args=(-X7 "$example_block" p.nc -O out.dmf)
      ;;
    verify)
      cp -r "$root/examples" "$dir"
      # A report of some kilobytes: the template's fields, then lines of text.
      for i in $(seq 1 40); do echo "line $i of the report's own text"; done >>"$dir/verify_form.def"
      cp "$root/examples/sample.nc" "$dir/p.nc"
      target=verify.txt
      args=(-V6 "$example_block" p.nc)
      ;;
    limit | length)
      # Sixty tool changes, each tool cutting a slot: the limit log of tool 1 and one
      # required-value line per tool change.
      small_folder "$dir" 'INTERFERENCE=NO\nARBOR CHECK=NO\nHEIGHT CHECK=OUTPUT\nCHIP-W CHECK=NO\nSPINDLE CHECK=NO\n[OUTPUTdata]\nNAMING MODE(LENGTH)=FIXED\n'
      python3 - >"$dir/p.nc" <<'EOF'
print("G90 G00 Z30.")
for k in range(60):
    print("T%d M06\nG00 X%.1f Y10.\nG01 Z8.5 F300.\nY90.\nG00 Z30." % (1 + k % 2, 5 + 1.5 * k))
print("M30")
EOF
      if [ $1 = limit ]; then target=limitp.txt; else target=length.txt; fi
      args=(-X6 "$small_block" p.nc -O out.dmf)
      ;;
    interference)
      small_folder "$dir" 'INTERFERENCE=STOP\n'
      python3 - >"$dir/p.nc" <<'EOF'
print("G90 G00 Z50.")
for k in range(60):
    print("X40. Y%d.\nZ15.\nG01 Z9. F100.\nG00 X60.\nG00 Z50." % (5 + k))
print("M30")
EOF
      target=interference.txt
      args=(-X6 "$small_block" p.nc -O out.dmf)
      ;;
    alarm)
      cp -r "$root/examples" "$dir"
      rm -f "$dir/sample.nc" "$dir/README.md"
      printf '\r\nCHECK RADIUS OFFSET = LIST\r\n' >>"$dir/zezuv.ctl"
      # A slot 4 mm wide for the 10 mm D01: its end and the way out cannot be offset.
      printf '%%\r\nG21 G90 G17 G40 G49 G80\r\nT2 M06\r\nG54 G00 X-20. Y-20. S3000 M03\r\nG43 H02 Z10.\r\nG41 D01 G01 Z-1. F1000.\r\nX0. Y0.\r\nX50.\r\nY30.\r\nX34.\r\nY40.\r\nX30.\r\nY30.\r\nX0.\r\nY0.\r\nG40 X-20. Y-20.\r\nG00 Z50.\r\nM05\r\nM30\r\n%%\r\n' >"$dir/p.nc"
      target=alarm.txt
      args=(-X6 "$example_block" p.nc -O out.dmf)
      ;;
  esac
}

# Runs the job of the case in $1 (extra words before the run: $2, a shell prefix); rc.
run_job() {
  (cd "$1" && eval "${2:-}" && wine "$exe" "${args[@]}")
}

# The log of $1 as UTF-8.
log_of() { iconv -f cp932 -t utf-8 "$1/paldex.log" 2>/dev/null; }

# The log $1 holds a line naming the file $2 with one of the texts $3 (a regular expression).
expect_logged() {
  local log=$1 name=$2 texts=$3 what=$4
  grep -a -F "$name" <<<"$log" | grep -a -q -E "$texts" || fail "$what: the log does not name $name with ($texts): $log"
}

# Checks of a job that could not put its output in place: exit 12, the previous bytes, no
# scratch file, no model saved.
expect_failed_job() {
  local dir=$1 rc=$2 what=$3
  [ "$rc" = 12 ] || fail "$what: the job ended with $rc, not 12: $(log_of "$dir")"
  cmp -s "$dir/$target" "$dir/previous" || fail "$what: $target lost its previous bytes"
  left=$(cd "$dir" && ls | grep '\.tmp$')
  [ -z "$left" ] || fail "$what: scratch files left: $left"
  if [[ " ${args[*]} " == *" -O out.dmf "* ]]; then
    [ "$(cat "$dir/out.dmf")" = "the previous model" ] || fail "$what: the model was saved over out.dmf"
    grep -a -q -E "nothing was saved|何も保存しませんでした" <<<"$(log_of "$dir")" || fail "$what: the log does not say that nothing was saved"
  fi
}

in_use='in use by another program|使用中'
disk_full='disk full|ディスク容量不足'
held_seconds=0
for c in optnc cutdata verify limit length interference alarm; do
  dir="$scratch/$c"
  make_case $c "$dir"
  # The job alone writes the output.
  run_job "$dir"
  rc=$?
  [ $rc = 0 ] || fail "$c: the job alone ended with $rc: $(log_of "$dir")"
  [ -s "$dir/$target" ] || { fail "$c: the job alone wrote no $target"; continue; }
  size=$(stat -c %s "$dir/$target")
  [ "$size" -gt 1100 ] || [ $c = alarm ] || fail "$c: $target of $size bytes does not pass the 1 KiB limit below"
  printf 'the previous %s\r\n' "$target" >"$dir/previous"

  # Held open by another program throughout.
  cp "$dir/previous" "$dir/$target"
  printf 'the previous model' >"$dir/out.dmf"
  rm -f "$dir/paldex.log" "$dir/ready"
  wine "$holder" "$dir/$target" 30000 "$dir/ready" &
  hold=$!
  for i in $(seq 1 100); do [ -f "$dir/ready" ] && break; sleep 0.1; done
  [ -f "$dir/ready" ] || fail "$c: the holder did not open $target"
  start=$(date +%s.%N)
  run_job "$dir"
  rc=$?
  held_seconds=$(echo "$(date +%s.%N) - $start" | bc -l)
  kill $hold 2>/dev/null
  wait $hold 2>/dev/null
  expect_failed_job "$dir" $rc "$c held"
  expect_logged "$(log_of "$dir")" "$target" "$in_use" "$c held"

  # A full disk.
  cp "$dir/previous" "$dir/$target"
  printf 'the previous model' >"$dir/out.dmf"
  rm -f "$dir/paldex.log"
  if [ $c = alarm ]; then
    # The job's folder on a small file system, filled; its log in a folder of its own.
    disk="$scratch/alarm_disk/disk" logs="$scratch/alarm_disk/logs"
    mkdir -p "$disk" "$logs"
    if ! mount -t tmpfs -o size=256k tmpfs "$disk"; then
      fail "alarm full disk: no small file system could be mounted"
      continue
    fi
    cp -r "$dir/." "$disk/"
    printf '\n[OUTPUTdata]\nTarget_LOGdir=%s\n' "$(winepath -w "$logs" 2>/dev/null)" >>"$disk/paldex.ini"
    cat /dev/zero >"$disk/filler" 2>/dev/null
    run_job "$disk"
    rc=$?
    rm -f "$disk/filler"
    cp "$logs/paldex.log" "$disk/paldex.log" 2>/dev/null
    expect_failed_job "$disk" $rc "$c on a full disk"
    expect_logged "$(log_of "$disk")" "$target" "$disk_full" "$c on a full disk"
    umount "$disk"
  else
    run_job "$dir" "trap '' XFSZ; ulimit -f 1"
    rc=$?
    expect_failed_job "$dir" $rc "$c on a full disk"
    expect_logged "$(log_of "$dir")" "$target" "$disk_full" "$c on a full disk"
  fi
  echo "$c: held and full disk checked"
done

# A folder in the report's place: named, and not waited for as a held file is (the held report
# above waited out the retries).
make_case verify "$scratch/folder_in_place"
dir="$scratch/folder_in_place"
mkdir -p "$dir/verify.txt"
echo kept >"$dir/verify.txt/inside"
start=$(date +%s.%N)
run_job "$dir"
rc=$?
seconds=$(echo "$(date +%s.%N) - $start" | bc -l)
[ $rc = 12 ] || fail "a folder in the report's place: the job ended with $rc, not 12"
[ "$(cat "$dir/verify.txt/inside")" = kept ] || fail "a folder in the report's place: the folder lost its file"
expect_logged "$(log_of "$dir")" verify.txt 'a folder is in its place|同じ名前のフォルダーがあります' "a folder in the report's place"
grep -a -q -E "$in_use" <<<"$(log_of "$dir")" && fail "a folder in the report's place is logged as a file in use"
[ "$(echo "$seconds + 3 < $held_seconds" | bc -l)" = 1 ] ||
  fail "a folder in the report's place took $seconds s, a held file $held_seconds s: the folder was waited for"
# A folder in the -O model's place: the message of a file in use, and the cause beside it.
mkdir -p "$dir/out.dmf"
echo kept >"$dir/out.dmf/inside"
rm -f "$dir/paldex.log"
(cd "$dir" && wine "$exe" -X6 "$example_block" p.nc -O out.dmf)
rc=$?
[ $rc = 5 ] || fail "a folder in the model's place: the job ended with $rc, not 5"
[ "$(cat "$dir/out.dmf/inside")" = kept ] || fail "a folder in the model's place: the folder lost its file"
grep -a -q -E '(This file is in use|使用中のファイルです).*\((a folder is in its place|同じ名前のフォルダーがあります)\)' <<<"$(log_of "$dir")" ||
  fail "a folder in the model's place: the log does not name the cause beside the message: $(log_of "$dir")"

# A read-only folder (a file system mounted read-only) for the report and for the -O model: the
# log names the cause beside the message, the files there keep their bytes.
dir="$scratch/read_only"
make_case verify "$dir"
ro="$scratch/read_only_disk"
mkdir -p "$ro"
if mount -t tmpfs -o size=64k tmpfs "$ro"; then
  printf 'the previous verify.txt\r\n' >"$ro/verify.txt"
  cp "$ro/verify.txt" "$dir/previous"
  printf 'the previous model' >"$ro/out.dmf"
  mount -o remount,ro "$ro" || fail "the small file system could not be made read-only"
  printf '\n[OUTPUTdata]\nTarget_VERIFYdir=%s\n' "$(winepath -w "$ro" 2>/dev/null)" >>"$dir/paldex.ini"
  run_job "$dir"
  rc=$?
  [ $rc = 12 ] || fail "a report into a read-only folder: the job ended with $rc, not 12: $(log_of "$dir")"
  cmp -s "$ro/verify.txt" "$dir/previous" || fail "a report into a read-only folder: verify.txt lost its bytes"
  expect_logged "$(log_of "$dir")" verify.txt 'the folder is read-only|フォルダーが読み取り専用です' "a report into a read-only folder"
  # The report that ends the program in its window (-V5) alike.
  rm -f "$dir/paldex.log"
  (cd "$dir" && timeout 120 wine "$exe" -V5 "$example_block" p.nc)
  rc=$?
  [ $rc = 12 ] || fail "a -V5 report into a read-only folder: the job ended with $rc, not 12: $(log_of "$dir")"
  cmp -s "$ro/verify.txt" "$dir/previous" || fail "a -V5 report into a read-only folder: verify.txt lost its bytes"
  expect_logged "$(log_of "$dir")" verify.txt 'the folder is read-only|フォルダーが読み取り専用です' "a -V5 report into a read-only folder"
  rm -f "$dir/paldex.log"
  (cd "$dir" && wine "$exe" -X6 "$example_block" p.nc -O "$ro/out.dmf")
  rc=$?
  [ $rc = 5 ] || fail "a model into a read-only folder: the job ended with $rc, not 5: $(log_of "$dir")"
  [ "$(cat "$ro/out.dmf")" = "the previous model" ] || fail "a model into a read-only folder: out.dmf lost its bytes"
  grep -a -q -E 'Disk Over\? \((the folder is read-only|フォルダーが読み取り専用です)\)' <<<"$(log_of "$dir")" ||
    fail "a model into a read-only folder: the log does not name the cause beside the message: $(log_of "$dir")"
  umount "$ro"
else
  fail "a read-only folder: no small file system could be mounted"
fi

# A link in verify.txt's place to a file in a folder that is gone: a report appended to it
# (CREATE MODE(VERIFY)=APPEND) cannot be, and -V6 and -V5 end with exit code 12, the log naming
# the file and the cause, the link kept; a new report (the default) takes the link's place.
dir="$scratch/dangling_link"
make_case verify "$dir"
for mode in append new; do
  for request in -V6 -V5; do
    what="$request, CREATE MODE(VERIFY)=$mode, a dangling link in verify.txt's place"
    cp "$root/examples/paldex.ini" "$dir/paldex.ini"
    [ $mode = append ] && printf '
[OUTPUTdata]
CREATE MODE(VERIFY)=APPEND
' >>"$dir/paldex.ini"
    rm -f "$dir/verify.txt" "$dir/paldex.log"
    ln -s "$scratch/dangling_link_gone/verify.txt" "$dir/verify.txt"
    (cd "$dir" && timeout 120 wine "$exe" $request "$example_block" p.nc)
    rc=$?
    if [ $mode = append ]; then
      [ $rc = 12 ] || fail "$what: the job ended with $rc, not 12: $(log_of "$dir")"
      [ -L "$dir/verify.txt" ] || fail "$what: the link is gone"
      expect_logged "$(log_of "$dir")" verify.txt 'the folder does not exist|フォルダーがありません' "$what"
    else
      [ $rc = 0 ] || fail "$what: the job ended with $rc, not 0: $(log_of "$dir")"
      grep -a -q 'p.nc' "$dir/verify.txt" 2>/dev/null || fail "$what: no report in verify.txt's place"
    fi
  done
done
left=$(cd "$dir" && ls -A | grep -E '\.tmp$|^~')
[ -z "$left" ] || fail "a dangling link in verify.txt's place: scratch files left: $left"

# Scratch files beside OPTNC.NC of a process id that no process here has: another computer's,
# another installation's of this computer's name (a second Wine prefix) and one that names no
# computer survive the job's output; this computer's goes. This computer's owner part: its name
# and the FNV-1a hash of its machine GUID.
computer=$(wine cmd /c 'echo %COMPUTERNAME%' 2>/dev/null | tr -d '\r\n')
guid=$(wine reg query 'HKLM\Software\Microsoft\Cryptography' /v MachineGuid 2>/dev/null | tr -d '\r' |
  awk '$1 == "MachineGuid" {print $3}')
[ -n "$computer" ] && [ -n "$guid" ] || fail "the computer's name or its machine GUID could not be read"
owner=$(python3 -c '
import sys
h = 2166136261
for c in sys.argv[2].lower().encode():
    h = ((h ^ c) * 16777619) & 0xFFFFFFFF
print("%s-%08X" % (sys.argv[1], h))' "$computer" "$guid")
other=OTHERPC
[ "$computer" = $other ] && other=OTHERPC2
other_install=$computer-00000000
[ "$other_install" = "$owner" ] && other_install=$computer-00000001
dir="$scratch/scratch_of_another_computer"
make_case optnc "$dir"
kept=("OPTNC.NC.$other.7ffffff00000.tmp" "OPTNC.NC.$other_install.7ffffff00000.tmp" "OPTNC.NC.7ffffff00000.tmp")
for name in "${kept[@]}" "OPTNC.NC.$owner.7ffffff00000.tmp"; do
  echo "another job's program" >"$dir/$name"
done
run_job "$dir"
rc=$?
[ $rc = 0 ] || fail "the job beside the scratch files ended with $rc: $(log_of "$dir")"
for name in "${kept[@]}"; do
  [ "$(cat "$dir/$name" 2>/dev/null)" = "another job's program" ] || fail "the scratch file $name was removed"
done
[ -e "$dir/OPTNC.NC.$owner.7ffffff00000.tmp" ] && fail "the stale scratch file of this computer was left"
[ -s "$dir/OPTNC.NC" ] || fail "the job beside the scratch files wrote no OPTNC.NC"

# -O names of 244 to 255 characters: written, nothing left beside them.
long="$scratch/long/$(printf 'd%.0s' $(seq 1 150))"
mkdir -p "$long"
for length in 244 250 255; do
  stem=$((length - ${#long} - 1 - 4))
  name="$long/$(printf 'm%.0s' $(seq 1 $stem)).dmf"
  [ ${#name} = $length ] || fail "the -O name is ${#name} characters, not $length"
  dir="$scratch/long_run"
  rm -rf "$dir"
  cp -r "$root/examples" "$dir"
  (cd "$dir" && wine "$exe" -X6 "$example_block" sample.nc -O "$name")
  rc=$?
  [ $rc = 0 ] || fail "-O name of $length characters: the job ended with $rc: $(log_of "$dir")"
  [ "$(head -c 6 "$name" 2>/dev/null)" = PALDEX ] || fail "-O name of $length characters: no model written"
  left=$(ls "$long" | grep '\.tmp$')
  [ -z "$left" ] || fail "-O name of $length characters: scratch files left: $left"
  rm -f "$name"
done

# -O paths of 240, 250 and 255 characters (the whole Windows path) of a short name in a long
# folder, where the scratch name beside it cannot be the target's name with its suffix: written
# whole (the same bytes as the job's model under a short path), nothing left beside it.
dir="$scratch/long_folder_run"
rm -rf "$dir"
cp -r "$root/examples" "$dir"
(cd "$dir" && wine "$exe" -X6 "$example_block" sample.nc -O short.dmf)
[ -s "$dir/short.dmf" ] || fail "long folders: the job with a short -O path wrote no model: $(log_of "$dir")"
for length in 240 250 255; do
  base="$scratch/long_folder_$length"
  rm -rf "$base"
  mkdir -p "$base"
  wbase=$(winepath -w "$base" 2>/dev/null)
  pad=$((length - ${#wbase} - 1 - 1 - 5))
  folder="$base/$(printf 'f%.0s' $(seq 1 $pad))"
  mkdir -p "$folder"
  wname="$(winepath -w "$folder" 2>/dev/null)\\o.dmf"
  [ ${#wname} = $length ] || fail "the -O path is ${#wname} characters, not $length: $wname"
  rm -f "$dir/paldex.log"
  (cd "$dir" && wine "$exe" -X6 "$example_block" sample.nc -O "$wname")
  rc=$?
  [ $rc = 0 ] || fail "-O path of $length characters in a long folder: the job ended with $rc: $(log_of "$dir")"
  cmp -s "$folder/o.dmf" "$dir/short.dmf" || fail "-O path of $length characters in a long folder: the model is not the job's whole model"
  left=$(ls -A "$folder" | grep -v '^o\.dmf$')
  [ -z "$left" ] || fail "-O path of $length characters in a long folder: files left beside it: $left"
done

[ $failed = 0 ] && echo "failed_outputs: all checks passed"
exit $failed

#!/usr/bin/env bash
# Runs the OS probe under every Windows version Wine can report and compares the code and texts
# with the naming table. Each version gets its own copy of the probe, set through Wine's
# per-program AppDefaults key, so the prefix's own version is left alone.
#   os_versions_test.sh <os_probe.exe> <scratch folder>
set -u
probe=$1
dir=$2
export WINEDEBUG=-all
. "$(dirname "$0")/wine_lane.sh"
# Taking turns with the other window tests: its registry writes disturb windows made meanwhile.
wine_lane_take_turn
mkdir -p "$dir"
# version | expected "code|build|text|sp" for a 32-bit prefix (no WOW64).
# Wine 8 reports its win7 record as a server product and win2008r2 as a workstation, and
# win10 as 6.2 to a program without a compatibility manifest (ntdll then gives 10.0.18362).
cases="winxp|25|0|XP Pro(SP 3)|(SP 3)
win2003|30|0|Server 2003(SP 2)|(SP 2)
vista|40|0|Vista(SP 2)|(SP 2)
win2008|41|0|Server 2008(SP 2)|(SP 2)
win7|51|0|Server 2008 R2(SP 1)|(SP 1)
win2008r2|50|0|7(SP 1)|(SP 1)
win8|60|0|8|     
win81|65|0|8.1|     
win10|75|18362|10 Build18362|     "
passed=0
failed=0
while IFS= read -r line; do
  v=${line%%|*}
  want=${line#*|}
  exe="$dir/os_probe_$v.exe"
  cp "$probe" "$exe"
  wine reg add "HKCU\\Software\\Wine\\AppDefaults\\os_probe_$v.exe" /v Version /d "$v" /f >/dev/null 2>&1
  got=$(wine "$exe" | tr -d '\r')
  if [ "$got" = "$want" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $v: got '$got', want '$want'"
  fi
done <<< "$cases"
# The update keys: the first of the XP, 2000 and Server 2003 keys that exists gives the tag; XP
# shows it from level 3 (the Server 2003 key) only. The keys go again afterwards.
updates="HKLM\\SOFTWARE\\Microsoft\\Updates"
had_updates=0
wine reg query "$updates" >/dev/null 2>&1 && had_updates=1
key_cases="Windows Server 2003|XP Pro_S2(SP 3)
Windows Server 2003,Windows XP|XP Pro(SP 3)
Windows 2000,Windows Server 2003|XP Pro(SP 3)"
while IFS= read -r line; do
  keys=${line%%|*}
  want="25|0|${line#*|}|(SP 3)"
  IFS=, read -r -a names <<< "$keys"
  for k in "${names[@]}"; do wine reg add "$updates\\$k" /f >/dev/null 2>&1; done
  got=$(wine "$dir/os_probe_winxp.exe" | tr -d '\r')
  for k in "${names[@]}"; do wine reg delete "$updates\\$k" /f >/dev/null 2>&1; done
  if [ "$got" = "$want" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: update keys $keys: got '$got', want '$want'"
  fi
done <<< "$key_cases"
[ "$had_updates" -eq 1 ] || wine reg delete "$updates" /f >/dev/null 2>&1
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

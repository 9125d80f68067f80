#!/usr/bin/env bash
# check_settings <paldex.ini> <expect>: reads every "section key value" line of expect (the key
# may hold spaces, the value none) from the settings file with crudini, an INI reader nobody
# here wrote; prints the first difference and returns 1, or returns 0 when all agree.
check_settings() {
  local ini=$1 expect=$2 line section rest value key got
  while IFS= read -r line; do
    line=${line%$'\r'}
    [ -n "$line" ] || continue
    section=${line%% *}
    rest=${line#* }
    value=${rest##* }
    key=${rest% *}
    got=$(crudini --get "$ini" "$section" "$key" 2>&1) || { echo "crudini: [$section] $key missing in $ini"; return 1; }
    got=${got%$'\r'}
    [ "$got" = "$value" ] || { echo "crudini: [$section] $key is '$got', expected '$value' ($ini)"; return 1; }
  done <"$expect"
  return 0
}

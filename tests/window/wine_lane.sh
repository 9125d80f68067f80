# Sourced by the window test scripts: picks the Wine prefix and display of the test's lane.
# A Wine desktop, the pointer and the keyboard focus belong to one wineserver and one display, so
# window tests that share them must take turns. scripts/test.sh gives each lane its own display
# and prefix copy (PALDEX_LANE_DISPLAYS, one display per lane, lane 0 first) and ctest keeps one
# test per lane at a time. Run any other way, every lane shares the caller's prefix and display
# and the tests take turns through a lock file in the prefix (wine_lane_lock). A script that the
# test script runs sources this again: the lane's prefix comes from the same base prefix
# (PALDEX_WINE_LANE_BASE), not from the lane's copy. A batch test script starts with
# wine_test_begin and marks failures with fail.
wine_lane_lock=""
wine_lane_setup() {
  local lane=${PALDEX_WINE_LANE:-}
  [ -n "$lane" ] || return 0
  export PALDEX_WINE_LANE_BASE=${PALDEX_WINE_LANE_BASE:-${WINEPREFIX:-$HOME/.wine}}
  local base=$PALDEX_WINE_LANE_BASE
  local displays=(${PALDEX_LANE_DISPLAYS:-})
  if [ "$lane" -lt "${#displays[@]}" ] 2>/dev/null; then
    export DISPLAY=${displays[$lane]}
    [ "$lane" -gt 0 ] && export WINEPREFIX="$base-lane$lane"
    return 0
  fi
  export WINEPREFIX=$base
  wine_lane_lock="$base/.paldex-window-tests.lock"
}
wine_lane_setup
# Holds the lane's lock, when the lanes share one desktop, until the calling script ends.
wine_lane_take_turn() {
  [ -n "$wine_lane_lock" ] || return 0
  exec 9>"$wine_lane_lock"
  flock 9
}
wine_lane_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The start of a batch test script: its lane's turn, a scratch folder made empty, and the Wine
# desktop running (the script ends when it cannot start). fail marks the test failed; the
# script ends with "exit $failed".
wine_test_begin() {
  export WINEDEBUG=-all
  wine_lane_take_turn
  failed=0
  rm -rf "$1"
  mkdir -p "$1"
  bash "$wine_lane_dir/run_window_test.sh" --desktop || exit 1
}
fail() { echo "FAILED: $*"; failed=1; }
# The work block of a settings file ([DMFdata] INITIAL SIZE, minimum corner first) into x1 y1 z1
# x2 y2 z2, and as the -D option of a batch run (maximum corner first) into block.
settings_block() {
  local size
  size=$(sed -n 's/^INITIAL SIZE=(\(.*\)).*/\1/p' "$1" | tr -d ' \r')
  IFS=, read -r x1 y1 z1 x2 y2 z2 <<<"$size"
  block="-D($x2,$y2,$z2,$x1,$y1,$z1)"
}
# Makes PALDEX_EXE a copy of the program, named $2 in the folder $1, whose windows Wine does not
# hand to a window manager (a setting of that copy's name only): without a window manager Wine
# waits up to 2 s for every captioned window it hides, and a dialog test hides hundreds.
wine_unmanaged_copy() {
  local copy="$1/$2"
  cp "$PALDEX_EXE" "$copy" || return 1
  bash "$wine_lane_dir/run_window_test.sh" reg add "HKCU\\Software\\Wine\\AppDefaults\\$2\\X11 Driver" \
    /v Managed /d N /f >/dev/null || return 1
  export PALDEX_EXE="$copy"
}

#!/usr/bin/env bash
# Runs a window test program under Wine with a display: the given DISPLAY when it answers, else
# one shared Xvfb on display :87, started on first use and left running. Wine keeps one desktop
# per wineserver, tied to the display it first saw, so every test of a run must share a display.
#   run_window_test.sh <driver.exe> <args...>
#   run_window_test.sh --desktop     only makes sure the display and Wine's desktop exist
set -u
export WINEDEBUG=-all
. "$(dirname "$0")/wine_lane.sh"
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  export DISPLAY=:87
  if ! xdpyinfo >/dev/null 2>&1; then
    # The display outlives this script: it must not keep any descriptor of its caller open (a
    # lock the caller holds would never be released).
    (
      for fd in /proc/self/fd/*; do
        n=${fd##*/}
        [ "$n" -gt 2 ] 2>/dev/null && eval "exec $n>&-" 2>/dev/null
      done
      exec setsid Xvfb :87 -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1
    ) &
  fi
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "FAILED: no X display"
    exit 1
  fi
fi
if [ "${1:-}" = "--desktop" ]; then
  # wineboot brings up the desktop for this display before any test creates a window: two
  # programs that create a wineserver's first windows at the same moment can lose that race.
  wineboot
  # wineboot returns while the desktop process is still starting: wait until it answers.
  for _ in $(seq 100); do
    wine cmd /c "exit" >/dev/null 2>&1 && pgrep -f 'explorer.exe' >/dev/null && break
    sleep 0.1
  done
  sleep 1
  exit 0
fi
if [ -n "$wine_lane_lock" ]; then
  exec flock "$wine_lane_lock" wine "$@"
fi
exec wine "$@"

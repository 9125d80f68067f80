#!/usr/bin/env bash
# Runs a window test program under Wine with a display: the given DISPLAY, else a private Xvfb.
#   run_window_test.sh <driver.exe> <args...>
set -u
export WINEDEBUG=-all
started=""
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
  for n in $(seq 90 140); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    started=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
    break
  done
fi
wine "$@"
rc=$?
[ -n "$started" ] && kill "$started" 2>/dev/null
exit $rc

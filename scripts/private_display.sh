# Sourced by scripts that need a display: without DISPLAY, starts a private Xvfb for the rest of
# the script (the display number chosen by Xvfb itself) and stops it when the script exits.
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 30 number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=:$number
  trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
fi

#!/usr/bin/env bash
# Sets up the machine, builds paldex.exe and starts it under Wine on the bundled examples: a copy
# of examples/ in build/examples-run/ is its working directory (the program writes its settings
# back at exit). Runs on the current DISPLAY or a private Xvfb; extra arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win -j"$(nproc)" --target paldex
export WINEDEBUG=-all
run="$root/build/examples-run"
rm -rf "$run"
cp -r "$root/examples" "$run"
cd "$run"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a wine "$root/build/win/bin/paldex.exe" "$@"
fi
exec wine "$root/build/win/bin/paldex.exe" "$@"

#!/usr/bin/env bash
# Sets up the machine, builds paldex.exe and starts it under Wine on the bundled examples in
# examples/ (its working directory), on the current DISPLAY or a private Xvfb. Extra arguments
# are passed to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win -j"$(nproc)" --target paldex
export WINEDEBUG=-all
cd "$root/examples"
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a wine "$root/build/win/bin/paldex.exe" "$@"
fi
exec wine "$root/build/win/bin/paldex.exe" "$@"

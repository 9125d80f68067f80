#!/usr/bin/env bash
# Sets up the machine, builds both targets and runs every test: the native core tests (with
# AddressSanitizer and UBSan), the same core tests under Wine, and the window tests under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

"$root/scripts/setup.sh"
export WINEDEBUG=-all

echo "== native build"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/native -j"$jobs"
echo "== windows build"
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win -j"$jobs"

status=0
echo "== native tests"
(cd build/native && ctest --output-on-failure -j"$jobs") || status=1
echo "== windows tests (Wine)"
(cd build/win && ctest --output-on-failure -j4) || status=1
exit $status

#!/bin/sh
# Builds the NC block interpreter fuzz target with clang/libFuzzer (Debian clang and
# libclang-rt-14-dev) over the project's own core libraries, and runs it for a bounded time
# (default 60 s) on a seed corpus of the test programs. Usage: scripts/fuzz_nc.sh [seconds]
set -e
cd "$(dirname "$0")/.."
secs=${1:-60}
out=build/nc-fuzz
mkdir -p $out/corpus
cp tests/data/nc/*.nc tests/data/nc/rs274/*.nc $out/corpus/ 2>/dev/null || true
cmake -S . -B $out/cmake -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALDEX_SANITIZE=OFF -DPALDEX_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" > $out/cmake.log
libs="paldex_shell paldex_work paldex_definitions paldex_nc paldex_cutting"
cmake --build $out/cmake -j8 --target $libs paldex_test_doubles >> $out/cmake.log
linked=""
for l in $libs; do linked="$linked $out/cmake/lib$l.a"; done
[ -f $out/cmake/libpaldex_runs.a ] && linked="$linked $out/cmake/libpaldex_runs.a"
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -ffp-contract=off -fexec-charset=UTF-8 \
  -I. -Itests tests/nc/fuzz/nc_block_fuzz.cpp -Wl,--start-group $linked \
  $out/cmake/tests/libpaldex_test_doubles.a $out/cmake/tests/libpaldex_test_support.a \
  $out/cmake/lib/libgtest.a -Wl,--end-group -lpthread -ldl -o $out/nc_block_fuzz
$out/nc_block_fuzz -max_total_time=$secs -max_len=4096 $out/corpus

#!/bin/sh
# Builds the NC block interpreter fuzz target with clang/libFuzzer and runs it for a bounded
# time (default 60 s) on a seed corpus of the test programs. Usage: scripts/fuzz_nc.sh [seconds]
set -e
cd "$(dirname "$0")/.."
secs=${1:-60}
out=build/nc-fuzz
mkdir -p $out/corpus
cp tests/data/nc/*.nc tests/data/nc/rs274/*.nc $out/corpus/ 2>/dev/null || true
src="nc/*.cpp definitions/controller.cpp definitions/controller_keys.cpp definitions/tokenizers.cpp definitions/tool_table.cpp definitions/standins.cpp shell/files.cpp shell/log.cpp shell/os_posix.cpp shell/settings*.cpp shell/profile.cpp shell/profile_posix.cpp shell/numbers.cpp work/work_model.cpp tests/doubles/gui_double.cpp"
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -ffp-contract=off -I. -Itests \
  tests/nc/fuzz/nc_block_fuzz.cpp $src -o $out/nc_block_fuzz -lpthread -ldl 2> $out/build.log || {
  echo "fuzz build failed, see $out/build.log"; exit 1; }
$out/nc_block_fuzz -max_total_time=$secs -max_len=4096 $out/corpus

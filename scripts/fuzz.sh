#!/usr/bin/env bash
# Builds the readers' libFuzzer targets (build/fuzz: the core by g++ with ASan, UBSan and
# coverage hooks, clang's libFuzzer driver) and runs each on its seed corpus for a bounded time.
#   scripts/fuzz.sh [seconds per target] [target...]     (default 15 s, every target)
# Environment: FUZZ_JOBS (parallel jobs per target, default 1), FUZZ_SEED (libFuzzer's seed, for
# a repeatable run), FUZZ_RUNS (stop after this many
# executions instead of the time), FUZZ_KEEP=1 keeps the grown corpus in build/fuzz/corpus for
# the next run. A crash, a leak, a broken reader contract or an input over the time limit fails
# the script; the input is left in build/fuzz/artifacts/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
secs=${1:-15}
shift || true
out=$root/build/fuzz
jobs=${FUZZ_JOBS:-1}

cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DPALDEX_FUZZ=ON \
  -DPALDEX_BENCH=OFF >/dev/null
cmake --build "$out" -j"$(nproc)" --target paldex_fuzz_targets >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$out"/fuzz/*_fuzz; do targets+=("$(basename "$t")"); done
fi

# The seeds of a target: the fixtures of tests/data its reader reads (tests/fuzz/seeds.sh).
status=0
for t in "${targets[@]}"; do
  seeds=$out/seeds/$t
  rm -rf "$seeds"
  mkdir -p "$seeds"
  "$root/tests/fuzz/seeds.sh" "$t" "$seeds"
  corpus=$out/corpus/$t
  [ "${FUZZ_KEEP:-0}" = 1 ] || rm -rf "$corpus"
  mkdir -p "$corpus" "$out/artifacts/$t" "$out/run/$t"
  limit=(-max_total_time="$secs")
  [ "$jobs" -gt 1 ] && limit+=(-jobs="$jobs" -workers="$jobs")
  [ -n "${FUZZ_SEED:-}" ] && limit+=(-seed="$FUZZ_SEED")
  [ -n "${FUZZ_RUNS:-}" ] && limit=(-runs="$FUZZ_RUNS")
  # A reader may remove files of its current folder (the controller's wait markers): run in a
  # folder of its own.
  echo "== fuzz $t"
  if ! (cd "$out/run/$t" && ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
        UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
        "$out/fuzz/$t" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
          -artifact_prefix="$out/artifacts/$t/" "${limit[@]}" \
          "$corpus" "$seeds" >"$out/run/$t/log" 2>&1); then
    status=1
    echo "fuzz $t: FAILED (log $out/run/$t/log, inputs $out/artifacts/$t/)"
    grep -E "ERROR|contract broken|SUMMARY" "$out/run/$t/log" | head -5 || true
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|cov: " "$out/run/$t/log" | tail -3 || true
done
exit $status

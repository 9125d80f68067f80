#!/usr/bin/env bash
# Builds the readers' libFuzzer targets (build/fuzz: the core by g++ with ASan, UBSan and
# coverage hooks, clang's libFuzzer driver) and runs each for a bounded time, starting from its
# committed corpus (tests/fuzz/corpus/<target>) and its seeds (tests/fuzz/seeds.sh), with its
# dictionary (tests/fuzz/<target>.dict) when it has one. At the end of each target it prints the
# coverage reached (libFuzzer's coverage points and features) and the corpus size.
#   scripts/fuzz.sh [seconds per target] [target...]     (default 15 s, every target)
# Environment: FUZZ_JOBS (parallel jobs per target, default 1), FUZZ_SEED (libFuzzer's seed, for
# a repeatable run), FUZZ_RUNS (stop after this many executions instead of the time),
# FUZZ_KEEP=1 keeps the grown corpus in build/fuzz/corpus for the next run, FUZZ_GROW=1 merges
# what the run found into the committed corpus, minimised (libFuzzer's -merge=1 over edges: the
# smallest inputs that reach every edge reached). Inputs with a name (not libFuzzer's hash of
# their bytes) always stay: the hand-written cases and failed-*, the inputs that once failed.
# A crash, a leak, a broken reader contract or an input over the time limit fails the script;
# the input is left in build/fuzz/artifacts/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
secs=${1:-15}
shift || true
out=$root/build/fuzz
jobs=${FUZZ_JOBS:-1}

cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DPALDEX_FUZZ=ON \
  -DPALDEX_BENCH=OFF >/dev/null
cmake --build "$out" -j"${FUZZ_BUILD_JOBS:-$(nproc)}" --target paldex_fuzz_targets >/dev/null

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
  committed=$root/tests/fuzz/corpus/$t
  inputs=("$corpus")
  [ -d "$committed" ] && inputs+=("$committed")
  inputs+=("$seeds")
  dict=()
  [ -f "$root/tests/fuzz/$t.dict" ] && dict=(-dict="$root/tests/fuzz/$t.dict")
  echo "== fuzz $t"
  rm -f "$out/run/$t"/*.log
  if ! (cd "$out/run/$t" && ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
        UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1 \
        "$out/fuzz/$t" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
          -artifact_prefix="$out/artifacts/$t/" "${dict[@]}" "${limit[@]}" \
          "${inputs[@]}" >"$out/run/$t/log" 2>&1); then
    status=1
    echo "fuzz $t: FAILED (log $out/run/$t/log, inputs $out/artifacts/$t/)"
    grep -hE "ERROR|contract broken|SUMMARY" "$out/run/$t/log" "$out/run/$t"/*.log 2>/dev/null | head -5 || true
  fi
  # The coverage at the end: libFuzzer's last status line of the run (of each job).
  logs=("$out/run/$t/log")
  for l in "$out/run/$t"/fuzz-*.log; do [ -f "$l" ] && logs+=("$l"); done
  for l in "${logs[@]}"; do
    last=$(grep -E "^#[0-9]+.*cov: " "$l" | tail -1 || true)
    [ -n "$last" ] && echo "fuzz $t coverage (${l##*/}):" \
      "$(echo "$last" | sed -E 's/^#([0-9]+)[[:space:]]+[A-Z]+[[:space:]]+/\1 runs, /; s/ lim:.*//')"
  done
  grep -hE "^stat::number_of_executed_units|^stat::peak_rss_mb" "${logs[@]}" | tail -2 || true
  if [ "${FUZZ_GROW:-0}" = 1 ]; then
    # The committed corpus becomes the smallest set of its inputs, the grown ones and the seeds
    # that reaches the same coverage; named inputs stay whatever they add.
    fresh=$out/merged/$t
    rm -rf "$fresh" && mkdir -p "$fresh" "$committed"
    kept=$out/kept/$t
    rm -rf "$kept" && mkdir -p "$kept"
    hashed=(-maxdepth 1 -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}')
    find "$committed" "${hashed[@]}" -exec cp {} "$kept" \;
    (cd "$out/run/$t" && ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1 \
      "$out/fuzz/$t" -merge=1 -use_counters=0 -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        "$fresh" "$kept" "$corpus" "$seeds" >"$out/run/$t/merge.log" 2>&1) ||
      { echo "fuzz $t: merge FAILED (log $out/run/$t/merge.log)"; status=1; continue; }
    find "$committed" "${hashed[@]}" -delete
    cp "$fresh"/* "$committed"/ 2>/dev/null || true
    echo "fuzz $t corpus: $(find "$committed" -type f | wc -l) inputs," \
      "$(du -sk --apparent-size "$committed" | cut -f1) KiB in tests/fuzz/corpus/$t"
  fi
done
exit $status

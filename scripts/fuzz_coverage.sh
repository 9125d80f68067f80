#!/usr/bin/env bash
# Line and function coverage of the readers reached by the fuzz corpora: builds the fuzz targets
# with gcov's counters (build/fuzz-cov, no sanitizers), replays every input of each target's
# committed corpus (tests/fuzz/corpus/<target>) and seeds once, and prints per source file the
# lines and functions reached and the functions never reached.
#   scripts/fuzz_coverage.sh [target...]          (default every target)
# Environment: FUZZ_COVERAGE_SEEDS_ONLY=1 replays the seeds alone (no committed corpus);
# FUZZ_COVERAGE_CORPUS=<folder> replays <folder>/<target> as well (a grown corpus of
# scripts/fuzz.sh, build/fuzz/corpus); FUZZ_COVERAGE_FILES lists the sources to report
# (default: the readers the fuzz targets are there for).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=$root/build/fuzz-cov
files=${FUZZ_COVERAGE_FILES:-"nc/block_fetch.cpp nc/prescan.cpp definitions/controller.cpp
  definitions/controller_keys.cpp definitions/ctl_rewrite.cpp runs/cutting_report.cpp work/dmf.cpp
  work/dmfz.cpp work/base_model.cpp definitions/tool_file.cpp definitions/arbor_file.cpp"}

cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O0" -DPALDEX_FUZZ=ON \
  -DPALDEX_SANITIZE=OFF -DPALDEX_BENCH=OFF -DCMAKE_CXX_FLAGS=--coverage \
  -DCMAKE_EXE_LINKER_FLAGS=--coverage >/dev/null
cmake --build "$out" -j"${FUZZ_BUILD_JOBS:-6}" --target paldex_fuzz_targets >/dev/null
find "$out" -name '*.gcda' -delete

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$out"/fuzz/*_fuzz; do targets+=("$(basename "$t")"); done
fi
for t in "${targets[@]}"; do
  dirs=()
  seeds=$out/seeds/$t
  rm -rf "$seeds" && mkdir -p "$seeds" "$out/run/$t"
  "$root/tests/fuzz/seeds.sh" "$t" "$seeds"
  dirs+=("$seeds")
  if [ "${FUZZ_COVERAGE_SEEDS_ONLY:-0}" != 1 ]; then
    [ -d "$root/tests/fuzz/corpus/$t" ] && dirs+=("$root/tests/fuzz/corpus/$t")
    [ -n "${FUZZ_COVERAGE_CORPUS:-}" ] && [ -d "$FUZZ_COVERAGE_CORPUS/$t" ] && dirs+=("$FUZZ_COVERAGE_CORPUS/$t")
  fi
  # -runs=0: every input once, nothing mutated.
  (cd "$out/run/$t" && "$out/fuzz/$t" -runs=0 -timeout=60 -rss_limit_mb=4096 "${dirs[@]}" \
     >"$out/run/$t/log" 2>&1) || echo "coverage replay of $t failed (log $out/run/$t/log)"
done

# gcov's JSON of the objects of the reported sources (an object no target ran counts as 0).
notes=()
for f in $files; do
  while IFS= read -r n; do notes+=("$n"); done < <(find "$out" -path "*/$f.gcno")
done
tmp=$(mktemp -d)
(cd "$tmp" && gcov --json-format --preserve-paths "${notes[@]}" >/dev/null 2>&1 || true)
python3 - "$tmp" "$root" $files <<'EOF'
import glob, gzip, json, os, sys
tmp, root, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
lines, funcs = {}, {}
for path in glob.glob(os.path.join(tmp, '*.gcov.json.gz')):
    with gzip.open(path, 'rt') as f:
        data = json.load(f)
    for entry in data.get('files', []):
        name = os.path.relpath(os.path.join(data.get('current_working_directory', ''), entry['file']), root)
        if name not in wanted:
            continue
        l = lines.setdefault(name, {})
        for line in entry.get('lines', []):
            l[line['line_number']] = l.get(line['line_number'], 0) + line['count']
        fs = funcs.setdefault(name, {})
        for fn in entry.get('functions', []):
            key = fn['demangled_name']
            fs[key] = fs.get(key, 0) + fn['execution_count']
print('%-34s %16s %16s' % ('file', 'lines', 'functions'))
for name in wanted:
    l, fs = lines.get(name, {}), funcs.get(name, {})
    if not l:
        print('%-34s %16s' % (name, 'not built'))
        continue
    hit = sum(1 for c in l.values() if c > 0)
    fhit = sum(1 for c in fs.values() if c > 0)
    print('%-34s %5d/%-5d %5.1f%% %5d/%-5d %5.1f%%' % (name, hit, len(l), 100.0 * hit / len(l),
          fhit, len(fs), 100.0 * fhit / max(1, len(fs))))
    for fn in sorted(k for k, c in fs.items() if c == 0):
        print('    never reached: %s' % fn)
EOF
rm -rf "$tmp"

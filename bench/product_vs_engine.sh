#!/usr/bin/env bash
# product_vs_engine.sh - one NC program run by paldex.exe under Wine and by the native engine
# (bench_run_loop --program), with the same definitions, pitch and slice count:
#
#   bench/product_vs_engine.sh PROGRAM PITCH SLICES [RUN]
#     PROGRAM  an NC program, or "raster" for the raster finishing job (bench/raster_job.h)
#     PITCH    grid and move pitch in mm (-P(PITCH,PITCH) for the product)
#     SLICES   [Define] threadnc: 0 no pool, n slices
#     RUN      normal: the stepped result run (-X6, default); high-speed: the high-speed result
#              run (-X6f)
#
# Each round times the product's whole batch (process start to exit), its start-up and end
# (the same batch on an empty program) and the engine's run. Printed: every round, then the
# medians, product / engine, and the product beyond its start-up / engine.
#
# Environment: PALDEX_EXE (default build/win/bin/paldex.exe), ENGINE (default
# build/bench/bench/bench_run_loop, a Release build), BLOCK (default 100,100,10: the block from
# the origin to that corner), ROUNDS (default 3), TOOLS, CONTROLLER, MACHINE (the definitions of
# a program of your own; the raster job's by default), WORK (default build/product-vs-engine);
# WINEPREFIX and DISPLAY as for any run under Wine (a private Xvfb when DISPLAY is unset).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 3 ]; then
  sed -n '4,11p' "$0" >&2
  exit 2
fi
program=$1 pitch=$2 slices=$3 run=${4:-normal}
exe=${PALDEX_EXE:-$root/build/win/bin/paldex.exe}
engine=${ENGINE:-$root/build/bench/bench/bench_run_loop}
block=${BLOCK:-100,100,10}
rounds=${ROUNDS:-3}
work=${WORK:-$root/build/product-vs-engine}
export WINEDEBUG=-all
case $run in
  normal) digit=-X6 engine_run=normal ;;
  high-speed) digit=-X6f engine_run=high-speed ;;
  *) echo "RUN is normal or high-speed" >&2; exit 2 ;;
esac
for f in "$exe" "$engine"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "missing: $f" >&2; exit 2; }
done

mkdir -p "$work"
work=$(cd "$work" && pwd)
if [ "$program" = raster ]; then
  "$engine" --write_raster="$work"
  program=$work/raster.nc
fi
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
dir=$(dirname "$program")
tools=${TOOLS:-$dir/raster.ttl}
controller=${CONTROLLER:-$dir/raster.ctl}
machine=${MACHINE:-$dir/raster.mtl}
cp "$program" "$work/job.nc"
for f in "$tools" "$controller" "$machine"; do [ "$(dirname "$f")" = "$work" ] || cp "$f" "$work/"; done
printf 'M30\n' >"$work/empty.nc"

# The product reads paldex.ini from its current folder.
settings() {
  printf '[Table]\r\nTOOL_TABLE=%s\r\nCONTROLLER_TABLE=%s\r\nMACHINE_TABLE=%s\r\n' \
    "$(basename "$tools")" "$(basename "$controller")" "$(basename "$machine")"
  printf '[Define]\r\nthreadnc=%s\r\nPROGRESS BAR=NO\r\n[Save]\r\nDISPLAY=0\r\n' "$slices"
}

. "$root/scripts/private_display.sh"

IFS=, read -r bx by bz <<<"$block"
# Seconds of one batch of the product on the NC file; exits on a failed run.
product() {
  local nc=$1 t0 t1 code=0
  settings >"$work/paldex.ini"
  t0=$(date +%s.%N)
  (cd "$work" && wine "$exe" $digit "-D($bx,$by,$bz,0,0,0)" "-P($pitch,$pitch)" "$nc" >/dev/null 2>&1) || code=$?
  t1=$(date +%s.%N)
  if [ "$code" != 0 ]; then
    echo "paldex.exe $digit on $nc ended with $code (see $work/paldex.log)" >&2
    exit 1
  fi
  echo "$t1 - $t0" | bc -l
}

# Seconds of the engine's run (the benchmark's wall time) and the heights' checksum.
engine_run() {
  "$engine" --program="$work/job.nc" --pitch="$pitch" --slices="$slices" --run="$engine_run" \
    --block="$block" --tools="$work/$(basename "$tools")" --controller="$work/$(basename "$controller")" \
    --machine="$work/$(basename "$machine")" --benchmark_format=csv 2>/dev/null |
    awk -F, '/BM_RunProgram/ { gsub(/"/, "", $0); print $3 / 1000.0, $8 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

wine "$exe" -X6 "-D(1,1,1,0,0,0)" nothing.nc >/dev/null 2>&1 || true  # Wine's first start
echo "program $(basename "$program"), pitch $pitch mm, threadnc $slices, run $run"
printf '%-6s %10s %10s %10s  %s\n' round product start-up engine heights
p_all="" s_all="" e_all=""
for r in $(seq "$rounds"); do
  p=$(product job.nc)
  s=$(product empty.nc)
  read -r e label <<<"$(engine_run)"
  printf '%-6s %10.3f %10.3f %10.3f  %s\n' "$r" "$p" "$s" "$e" "$label"
  p_all+="$p"$'\n' s_all+="$s"$'\n' e_all+="$e"$'\n'
done
pm=$(printf '%s' "$p_all" | median)
sm=$(printf '%s' "$s_all" | median)
em=$(printf '%s' "$e_all" | median)
printf 'median %10.3f %10.3f %10.3f\n' "$pm" "$sm" "$em"
awk -v p="$pm" -v s="$sm" -v e="$em" 'BEGIN {
  printf "product / engine %.2f; product beyond start-up / engine %.2f\n", p / e, (p - s) / e }'

#!/usr/bin/env bash
# Fills a seed folder for one fuzz target from the fixtures of tests/data.
#   tests/fuzz/seeds.sh <target> <folder>
set -euo pipefail
data=$(cd "$(dirname "$0")/../data" && pwd)
target=$1
dir=$2
n=0
seed() { cp "$1" "$dir/seed_$((n++))"; }
case $target in
  settings_fuzz) for f in "$data"/settings/*.ini; do seed "$f"; done ;;
  message_file_fuzz) for f in "$data"/settings/*.mes; do seed "$f"; done ;;
  color_scheme_fuzz) for f in "$data"/settings/*.ctc; do seed "$f"; done ;;
  machine_fuzz) for f in "$data"/machine/*.mtl; do seed "$f"; done ;;
  controller_fuzz) for f in "$data"/controller/*.CTL "$data"/nc/*.CTL "$data"/nc/rs274/*.CTL; do seed "$f"; done ;;
  ctl_rewrite_fuzz) for f in "$data"/controller/*.CTL "$data"/controller/rewrite/*.CTL "$data"/nc/*.CTL; do seed "$f"; done ;;
  dmf_fuzz) for f in "$data"/work/*.DMF "$data"/work/*.DMFZ; do seed "$f"; done ;;
  dmfz_fuzz) for f in "$data"/work/*.DMFZ; do seed "$f"; done ;;
  stl_fuzz) for f in "$data"/work/*.stl; do seed "$f"; done ;;
  tool_table_fuzz)
    # The table, a NUL byte, then an arbor file; every arbor file the table names is "a.atl".
    for t in "$data"/tools/*.ttl; do
      for a in "$data"/tools/*.atl; do
        { sed -E 's/[A-Za-z0-9_]+\.atl/a.atl/g' "$t"; printf '\0'; cat "$a"; } >"$dir/seed_$((n++))"
      done
    done ;;
  nc_fuzz)
    # The controller file, a NUL byte, the tool table, a NUL byte, the program, a NUL byte and
    # the subprogram file (found as O12, O0007 and SUBNAME). Each program comes with the
    # controller file its ordinary test reads it under, the others with the plain one.
    nc_seed() {
      { cat "$1"; printf '\0'; sed -E 's/ ATL [A-Za-z0-9_]+\.atl//' "$data"/tools/basic.ttl; printf '\0'
        cat "$2"; printf '\0'; [ -n "${3:-}" ] && cat "$3"; } >"$dir/seed_$((n++))"
    }
    for f in "$data"/nc/*.nc "$data"/nc/rs274/*.nc; do
      b=$(basename "$f" .nc)
      c=$data/nc/normal.CTL
      case $b in
        cycles) c=$data/nc/cycles.CTL ;;
        filters) c=$data/nc/filters.CTL ;;
        sub_memory) c=$data/nc/memory.CTL ;;
        osp_dialect) c=$data/nc/osp.CTL ;;
        heidenhain_dialect) c=$data/nc/heidenhain.CTL ;;
      esac
      [ -f "$(dirname "$f")/compare.CTL" ] && [ "$(dirname "$f")" != "$data/nc" ] && c=$(dirname "$f")/compare.CTL
      nc_seed "$c" "$f" "$data"/nc/O12
    done
    nc_seed "$data"/nc/memory.CTL "$data"/nc/sub_memory.nc "$data"/nc/OSUB1
    nc_seed "$data"/nc/normal.CTL "$data"/nc/O0007 "$data"/nc/SUBNAME ;;
  report_template_fuzz)
    # Templates of every key: one a line, then all in one line, then the scanner's edge cases.
    keys='DCODE HCODE TCODE GCODEW GCODE MCODE NC TTL CTL MTL LENR LENF LEN1 LEN2 LEN EP_INFO
      EP_SUMMERY TIMER TIMEF TIME1 TIME2 TIME TIMR TIMF TIM1 TIM2 TIM MAXX2E MAXX2 MAXXE MAXX
      MAXY2E MAXY2 MAXYE MAXY MAXZ2E MAXZ2 MAXZE MAXZ MAXS MINX2E MINX2 MINXE MINX MINY2E MINY2
      MINYE MINY MINZ2E MINZ2 MINZE MINZ MAXF2 MAXF MINF RAPIDFEEDRATE RAPIDFX RAPIDFY RAPIDFZ
      SIZE LINES EXOFS G54 G59: WK0 WK12 WK200 VOLUME'
    for k in $keys; do printf '%s: $%s\n' "$k" "$k"; done >"$dir/seed_$((n++))"
    for k in $keys; do printf '$%s|' "$k"; done >"$dir/seed_$((n++))"
    printf '$TIMEX $$ $1 $gcodew$GCODE $G54: $WK-1 $WK201 $G53|$wk12$\n$' >"$dir/seed_$((n++))"
    printf 'Report of $NC\r\n$EP_SUMMERY$MAXX2' >"$dir/seed_$((n++))" ;;
  *) echo "seeds.sh: no seeds for $target" >&2; exit 1 ;;
esac

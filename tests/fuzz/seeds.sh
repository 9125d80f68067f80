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
    # The first byte picks the dialect (its value modulo 3: normal, OSP, Heidenhain).
    for f in "$data"/nc/*.nc "$data"/nc/rs274/*.nc "$data"/nc/O0007 "$data"/nc/O12; do
      { printf '\0'; cat "$f"; } >"$dir/seed_$((n++))"
    done
    for f in "$data"/nc/osp_dialect.nc; do { printf '\1'; cat "$f"; } >"$dir/seed_$((n++))"; done
    for f in "$data"/nc/heidenhain_dialect.nc; do { printf '\2'; cat "$f"; } >"$dir/seed_$((n++))"; done ;;
  *) echo "seeds.sh: no seeds for $target" >&2; exit 1 ;;
esac

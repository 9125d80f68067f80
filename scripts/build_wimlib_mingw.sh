#!/usr/bin/env bash
# Cross-builds wimlib's compression library for the 32-bit Windows target from Debian's own
# source package (the upstream tarball with the patches of Debian's .debian.tar.xz), as the DLL
# libwim-15.dll that the program loads beside paldex.exe for the LZMS blocks of .DMFZ files.
# wimlib is LGPL: it stays a separate DLL, built from unchanged sources.
#
# Only the codec is built: wimlib's configure runs for the MinGW host to produce config.h, then
# the compression sources (LZMS, LZX, XPRESS, their match finders and the common helpers) are
# compiled into the DLL, which exports wimlib's compressor and decompressor functions.
#
# Usage: build_wimlib_mingw.sh [prefix]      (or PALDEX_WIMLIB_DIR=prefix)
#   prefix  install folder, default build/deps/wimlib-mingw (a relative path is taken from the
#           repository root); it receives bin/libwim-15.dll, plus cache/ and src/.
#
# Idempotent and safe when several worktrees run it at once (a lock in the prefix; the stamp is
# written last). On success the prefix path is the only line on stdout. When Debian's mirror
# cannot deliver the source, it says so and exits 3: the program then stores .DMFZ blocks
# uncompressed under Wine and reads compressed ones only where the system's API exists.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
src_package=wimlib
bin_package=libwim15
cc=i686-w64-mingw32-gcc-posix
dll=libwim-15.dll

say() { echo "build_wimlib_mingw: $*" >&2; }
die() { say "error: $*"; exit 1; }

prefix=${1:-${PALDEX_WIMLIB_DIR:-build/deps/wimlib-mingw}}
case $prefix in /*) ;; *) prefix=$root/$prefix ;; esac
cache=$prefix/cache
stamp=$prefix/.wimlib-built

wanted_version() {
  local v
  v=$(dpkg-query -W -f='${db:Status-Status} ${source:Version}\n' "$bin_package" 2>/dev/null |
        awk '$1 == "installed" {print $2; exit}' || true)
  if [ -z "$v" ]; then
    v=$(apt-cache policy "$bin_package" 2>/dev/null | awk '/Candidate:/ {print $2}')
  fi
  [ -n "$v" ] && [ "$v" != "(none)" ] || return 1
  echo "$v"
}

build_present() {
  [ -f "$stamp" ] && [ -f "$prefix/bin/$dll" ] && [ "$(sed -n 's/^version=//p' "$stamp")" = "$1" ]
}

dsc_files() { # dsc -> "sha256 name" lines
  awk '/^Checksums-Sha256:/ {on = 1; next} /^[^ ]/ {on = 0} on && NF == 3 {print $1, $3}' "$1"
}

cache_complete() {
  local dsc=$1 sum name
  [ -f "$dsc" ] && [ -n "$(dsc_files "$dsc")" ] || return 1
  while read -r sum name; do
    [ -f "$cache/$name" ] && [ "$(sha256sum "$cache/$name" | cut -d' ' -f1)" = "$sum" ] || return 1
  done < <(dsc_files "$dsc")
}

fetch_source() { # version -> the .dsc path, files verified against it
  local dsc=$cache/${src_package}_${1#*:}.dsc
  if ! cache_complete "$dsc"; then
    mkdir -p "$cache"
    chmod 0777 "$cache" 2>/dev/null || true  # apt's download sandbox user writes here
    say "downloading $src_package=$1"
    if ! (cd "$cache" && apt-get source -qq --download-only "$src_package=$1" >&2) ||
       ! cache_complete "$dsc"; then
      say "Debian's mirror does not deliver the source of $src_package=$1"
      exit 3
    fi
  fi
  echo "$dsc"
}

unpack_and_patch() { # dsc tree
  local dsc=$1 tree=$2 orig debtar top name level rest
  orig=$(dsc_files "$dsc" | awk '$2 ~ /\.orig\.tar\./ {print $2}')
  debtar=$(dsc_files "$dsc" | awk '$2 ~ /\.debian\.tar\./ {print $2}')
  [ -n "$orig" ] && [ -n "$debtar" ] || die "$dsc names no .orig and .debian tarballs"
  rm -rf "$tree" "$tree.tmp"
  mkdir -p "$tree.tmp"
  tar -xf "$cache/$orig" -C "$tree.tmp"
  top=$(find "$tree.tmp" -mindepth 1 -maxdepth 1)
  [ "$(echo "$top" | wc -l)" -eq 1 ] && [ -d "$top" ] || die "$orig has no single top folder"
  mv "$top" "$tree"
  rmdir "$tree.tmp"
  tar -xf "$cache/$debtar" -C "$tree"
  [ -f "$tree/debian/patches/series" ] || return 0
  while read -r name level rest; do
    case $name in ''|'#'*) continue ;; esac
    case $level in -p[0-9]*) ;; *) level=-p1 ;; esac
    patch -d "$tree" "$level" --batch --forward --silent <"$tree/debian/patches/$name" >&2 ||
      die "patch $name does not apply"
  done <"$tree/debian/patches/series"
}

# The codec's sources: the three algorithms, their match finders and what they call.
codec_sources="compress.c compress_common.c decompress.c decompress_common.c
  lzms_common.c lzms_compress.c lzms_decompress.c lzx_common.c lzx_compress.c
  lzx_decompress.c xpress_compress.c xpress_decompress.c lcpit_matchfinder.c divsufsort.c
  cpu_features.c util.c error.c"

build_dll() { # tree log
  local tree=$1 log=$2 f objs=""
  {
    cd "$tree"
    # configure only for config.h; libxml2 is not needed by the codec, its check is satisfied
    # with empty flags.
    LIBXML2_CFLAGS=" " LIBXML2_LIBS=" " ./configure --host=i686-w64-mingw32 CC="$cc" \
      --without-ntfs-3g --without-fuse --disable-static
    mkdir -p obj
    for f in $codec_sources; do
      "$cc" -O2 -msse2 -mfpmath=sse -DHAVE_CONFIG_H -DBUILDING_WIMLIB -I. -Iinclude \
        -c "src/$f" -o "obj/${f%.c}.o"
      objs+=" obj/${f%.c}.o"
    done
    # shellcheck disable=SC2086
    "$cc" -shared -o "$dll" $objs -static-libgcc -Wl,--export-all-symbols
  } >"$log" 2>&1 || { tail -n 30 "$log" >&2; die "build failed; full log in $log"; }
}

main() {
  command -v "$cc" >/dev/null || die "$cc not found (install mingw-w64)"
  local version dsc tree
  version=$(wanted_version) || die "no version of $bin_package known to dpkg or apt"
  if build_present "$version"; then echo "$prefix"; return 0; fi
  mkdir -p "$prefix"
  exec 9>"$prefix/.lock"
  flock 9 || die "cannot lock $prefix/.lock"
  if build_present "$version"; then echo "$prefix"; return 0; fi
  dsc=$(fetch_source "$version")
  tree=$prefix/src/wimlib
  mkdir -p "$prefix/src"
  unpack_and_patch "$dsc" "$tree"
  rm -f "$stamp"
  build_dll "$tree" "$prefix/src/build.log"
  mkdir -p "$prefix/bin"
  cp "$tree/$dll" "$prefix/bin/$dll"
  cp "$tree/COPYING"* "$prefix/bin/" 2>/dev/null || true
  echo "version=$version" >"$stamp"
  say "built $dll of wimlib $version"
  echo "$prefix"
}

main "$@"

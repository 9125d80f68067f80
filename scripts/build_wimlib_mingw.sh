#!/usr/bin/env bash
# Cross-builds wimlib's compression library for the 32-bit Windows target, as the DLL
# libwim-15.dll that the program loads from its own folder for the LZMS blocks of .DMFZ files.
# wimlib is LGPL: it stays a separate DLL, built from unchanged sources that are never part of
# the project.
#
# The source is Debian's own source package (the upstream tarball with the patches of Debian's
# .debian.tar.xz) when the mirror delivers it; else the unchanged upstream tarball kept beside
# the repository in ../shared/deps/ (from the repository root, or from the main worktree's root
# for a linked worktree; PALDEX_DEPS_DIR names another folder), checked against its SHA-256
# before it is unpacked.
#
# From Debian's source only the codec is built: configure runs for the MinGW host to produce
# config.h, then the compression sources (LZMS, LZX, XPRESS, their match finders and the common
# helpers) are compiled into the DLL, which exports wimlib's compressor and decompressor
# functions. From the tarball (a tree as git archive writes it, without configure) wimlib's
# bootstrap makes configure, and the library is built whole, as upstream builds it for Windows.
# Either DLL may import only system libraries (libgcc is linked in): a DLL it needed from
# elsewhere would be searched for in the current folder and on PATH.
#
# Usage: build_wimlib_mingw.sh [prefix]      (or PALDEX_WIMLIB_DIR=prefix)
#   prefix  install folder, default build/deps/wimlib-mingw (a relative path is taken from the
#           repository root); it receives bin/libwim-15.dll, plus cache/ and src/.
#
# Idempotent and safe when several worktrees run it at once (a lock in the prefix; the stamp is
# written last). On success the prefix path is the only line on stdout. When neither Debian's
# mirror nor the tarball gives the source, it says so and exits 3: the program then stores .DMFZ
# blocks uncompressed under Wine and reads compressed ones only where the system's API exists.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
src_package=wimlib
bin_package=libwim15
cc=i686-w64-mingw32-gcc-posix
dll=libwim-15.dll
tarball=wimlib-1.14.5.tar.xz
tarball_sha256=3a886ddcd456fc1fcff22fc372503c62ffba9001bf9770a0c4112e9fc4c61c97
# What the DLL may import: system libraries, which Windows takes from its own folder.
system_imports="advapi32.dll kernel32.dll msvcrt.dll ntdll.dll user32.dll"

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

build_present() { # version (Debian's, or "upstream-<sha256>" of the tarball)
  [ -n "$1" ] && [ -f "$stamp" ] && [ -f "$prefix/bin/$dll" ] &&
    [ "$(sed -n 's/^version=//p' "$stamp")" = "$1" ]
}

# The folder holding the upstream tarball, or nothing.
deps_dir() {
  local d common
  for d in "${PALDEX_DEPS_DIR:-}" "$root/../shared/deps"; do
    [ -n "$d" ] && [ -f "$d/$tarball" ] && { echo "$d"; return 0; }
  done
  # A linked worktree: beside the main worktree.
  common=$(git -C "$root" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
  d=$(dirname "${common:-/nonexistent/.git}")/../shared/deps
  [ -f "$d/$tarball" ] && { echo "$d"; return 0; }
  return 1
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
    # apt's own error lines ("E: Failed to fetch ... 404") would read as the set-up failing when
    # the upstream tarball follows: they go to a log, and one plain line says what happened.
    local log=$cache/apt-source.log
    if ! (cd "$cache" && apt-get source -qq --download-only "$src_package=$1") >"$log" 2>&1 ||
       ! cache_complete "$dsc"; then
      say "Debian's mirror does not deliver the source of $src_package=$1 (apt's messages: $log)"
      exit 3
    fi
  fi
  echo "$dsc"
}

# A tarball of one top folder, unpacked as tree (replacing it).
unpack_into() { # tarball tree
  local top
  rm -rf "$2" "$2.tmp"
  mkdir -p "$2.tmp"
  tar -xf "$1" -C "$2.tmp"
  top=$(find "$2.tmp" -mindepth 1 -maxdepth 1)
  [ "$(echo "$top" | wc -l)" -eq 1 ] && [ -d "$top" ] || die "$1 has no single top folder"
  mv "$top" "$2"
  rmdir "$2.tmp"
}

unpack_and_patch() { # dsc tree
  local dsc=$1 tree=$2 orig debtar name level rest
  orig=$(dsc_files "$dsc" | awk '$2 ~ /\.orig\.tar\./ {print $2}')
  debtar=$(dsc_files "$dsc" | awk '$2 ~ /\.debian\.tar\./ {print $2}')
  [ -n "$orig" ] && [ -n "$debtar" ] || die "$dsc names no .orig and .debian tarballs"
  unpack_into "$cache/$orig" "$tree"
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

# The upstream tarball, checked, unpacked into tree.
unpack_tarball() { # path tree
  [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$tarball_sha256" ] ||
    die "$1 does not have the SHA-256 $tarball_sha256"
  unpack_into "$1" "$2"
}

build_dll_from_tarball() { # tree log
  local tree=$1 log=$2 tool
  for tool in autoreconf aclocal libtoolize pkg-config; do
    command -v "$tool" >/dev/null || die "$tool not found (scripts/setup.sh installs it)"
  done
  {
    cd "$tree"
    # The version comes from git describe, else from the script: the tree lies inside this
    # repository, whose history is not wimlib's.
    GIT_DIR=/nonexistent ./bootstrap
    ./configure --host=i686-w64-mingw32 CC="$cc" --without-ntfs-3g --without-fuse \
      --disable-static
    # libgcc linked in, so that the DLL needs no libgcc_s_dw2-1.dll found on the search path.
    make -j"${PALDEX_JOBS:-4}" libwim.la LDFLAGS="-Wc,-static-libgcc"
    cp ".libs/$dll" "$dll"
    i686-w64-mingw32-strip --strip-unneeded "$dll"
  } >"$log" 2>&1 || { tail -n 30 "$log" >&2; die "build failed; full log in $log"; }
}

# Refuses a DLL that imports anything but the system's libraries.
check_imports() { # dll
  local name
  while read -r name; do
    case " $system_imports " in
      *" ${name,,} "*) ;;
      *) die "$1 imports $name, which Windows would look for on the search path" ;;
    esac
  done < <(i686-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ {print $3}')
}

install_dll() { # tree version
  mkdir -p "$prefix/bin"
  cp "$1/$dll" "$prefix/bin/$dll"
  cp "$1/COPYING"* "$prefix/bin/" 2>/dev/null || true
  echo "version=$2" >"$stamp"
}

main() {
  command -v "$cc" >/dev/null || die "$cc not found (install mingw-w64)"
  local version upstream="" deps dsc tree
  version=$(wanted_version) || version=""
  deps=$(deps_dir) || deps=""
  [ -z "$deps" ] || upstream=upstream-$tarball_sha256
  if build_present "$version" || build_present "$upstream"; then echo "$prefix"; return 0; fi
  mkdir -p "$prefix"
  exec 9>"$prefix/.lock"
  flock 9 || die "cannot lock $prefix/.lock"
  if build_present "$version" || build_present "$upstream"; then echo "$prefix"; return 0; fi
  tree=$prefix/src/wimlib
  mkdir -p "$prefix/src"
  if [ -n "$version" ] && dsc=$(fetch_source "$version"); then
    unpack_and_patch "$dsc" "$tree"
    rm -f "$stamp"
    build_dll "$tree" "$prefix/src/build.log"
  elif [ -n "$deps" ]; then
    say "building from the upstream tarball $deps/$tarball"
    version=$upstream
    unpack_tarball "$deps/$tarball" "$tree"
    rm -f "$stamp"
    build_dll_from_tarball "$tree" "$prefix/src/build.log"
  else
    say "no source of wimlib: neither Debian's mirror nor ../shared/deps/$tarball"
    say "copy $tarball (SHA-256 $tarball_sha256) into $(cd "$root/.." && pwd)/shared/deps/ (the folder"
    say "shared/deps beside this checkout), or name its folder in PALDEX_DEPS_DIR, and run scripts/setup.sh again"
    exit 3
  fi
  check_imports "$tree/$dll"
  install_dll "$tree" "$version"
  say "built $dll of wimlib $version"
  echo "$prefix"
}

main "$@"

#!/usr/bin/env bash
# Cross-builds libpng for the 32-bit Windows target from Debian's own source package: the
# upstream tarball with the patches of Debian's .debian.tar.xz (they carry the security fixes),
# built with CMake and MinGW-w64 as a static library against MinGW's static zlib.
#
# Usage: build_libpng_mingw.sh [prefix]      (or PALDEX_DEPS_DIR=prefix)
#   prefix  install folder, default build/deps/libpng-mingw; a relative path is taken from the
#           repository root. It receives include/ and lib/libpng16.a, plus cache/ (the
#           downloaded source package) and src/ (unpacked tree and CMake build).
#   PALDEX_LIBPNG_VERSION  Debian source version to build; default: the version of the
#           installed libpng16-16, else apt's candidate. Without it, when the mirror lacks
#           that source, the newest older one it has is built, with a warning.
#
# Idempotent: when the prefix already holds a build of the wanted version it prints the prefix
# and exits. Progress goes to stderr; on success the prefix path is the only line on stdout.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
src_package=libpng1.6
bin_package=libpng16-16
mingw_root=/usr/i686-w64-mingw32
cc=i686-w64-mingw32-gcc-posix

say() { echo "build_libpng_mingw: $*" >&2; }
die() { say "error: $*"; exit 1; }

prefix=${1:-${PALDEX_DEPS_DIR:-build/deps/libpng-mingw}}
case $prefix in /*) ;; *) prefix=$root/$prefix ;; esac
cache=$prefix/cache
stamp=$prefix/.libpng-built

as_root=""
[ "$(id -u)" -eq 0 ] || as_root="sudo"

wanted_version() {
  if [ -n "${PALDEX_LIBPNG_VERSION:-}" ]; then
    echo "$PALDEX_LIBPNG_VERSION"; return
  fi
  local v
  # One line per installed architecture (amd64, and i386 for Wine); they share the version.
  v=$(dpkg-query -W -f='${db:Status-Status} ${source:Version}\n' "$bin_package" 2>/dev/null |
        awk '$1 == "installed" {print $2; exit}' || true)
  if [ -n "$v" ]; then echo "$v"; return; fi
  v=$(apt-cache policy "$bin_package" 2>/dev/null | awk '/Candidate:/ {print $2}')
  [ -n "$v" ] && [ "$v" != "(none)" ] || return 1
  echo "$v"
}

# A build counts as present only when its stamp names the wanted version and the files exist;
# the stamp is written last, so an interrupted build is redone.
build_present() {
  [ -f "$stamp" ] && [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/include/png.h" ] &&
    [ "$(sed -n 's/^wanted=//p' "$stamp")" = "$1" ]
}

# --- deb-src entries -----------------------------------------------------------------------
# Debian's sources may be one-line (.list) or deb822 (.sources). For every Debian archive
# entry of type deb without a deb-src twin, add one: "deb-src" in the Types of a deb822 stanza,
# a deb-src copy of the line in a one-line file. Changed files are added to apt_changed.
apt_changed=""

add_src_deb822() {
  local file=$1 out status=0
  out=$(mktemp)
  awk '
    function flush(   i, debian, has_src, types_at) {
      debian = 0; has_src = 0; types_at = 0
      for (i = 1; i <= n; i++) {
        if (line[i] ~ /^[Tt]ypes:/) { types_at = i; if (line[i] ~ /[ \t]deb-src([ \t]|$)/) has_src = 1 }
        if (line[i] ~ /^URIs:/ && line[i] ~ /debian\.org\/debian/) debian = 1
      }
      if (debian && types_at && !has_src && line[types_at] ~ /[ \t]deb([ \t]|$)/) {
        line[types_at] = line[types_at] " deb-src"; changed = 1
      }
      for (i = 1; i <= n; i++) print line[i]
      n = 0
    }
    /^[ \t]*$/ { flush(); print; next }
    { line[++n] = $0 }
    END { flush(); exit changed ? 10 : 0 }
  ' "$file" >"$out" || status=$?
  case $status in
    0) rm -f "$out"; return 0 ;;
    10) ;;
    *) rm -f "$out"; die "cannot read $file" ;;
  esac
  backup "$file"
  $as_root cp "$out" "$file" || die "cannot write $file"
  rm -f "$out"
  apt_changed+=" $file"
}

add_src_oneline() {
  local file=$1 line src added=""
  while IFS= read -r line; do
    case $line in deb[[:space:]]*) ;; *) continue ;; esac
    case $line in *debian.org/debian*) ;; *) continue ;; esac
    src="deb-src${line#deb}"
    grep -qxF "$src" "$file" && continue
    [ -n "$added" ] || backup "$file"
    echo "$src" | $as_root tee -a "$file" >/dev/null || die "cannot write $file"
    added=1
  done < <(cat "$file")
  [ -z "$added" ] || apt_changed+=" $file"
}

backup() {
  mkdir -p "$cache/apt-backup"
  cp "$1" "$cache/apt-backup/$(basename "$1").$(date +%Y%m%d%H%M%S)"
}

ensure_deb_src() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ ! -f "$f" ] || add_src_oneline "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ ! -f "$f" ] || add_src_deb822 "$f"
  done
  [ -z "$apt_changed" ] || say "added deb-src entries to:$apt_changed"
  if [ -n "$apt_changed" ] || ! compgen -G "/var/lib/apt/lists/*debian*_source_Sources*" >/dev/null; then
    apt_update
  fi
}

apt_updated=""

apt_update() {
  apt_updated=1
  say "apt-get update"
  $as_root apt-get update -qq >&2 || say "warning: apt-get update reported errors"
}

# --- source package ------------------------------------------------------------------------
# The .dsc lists the files and their SHA-256; apt checked the .dsc against the signed index at
# download, and the cached files are checked against the .dsc before every use.
dsc_files() { # dsc -> "sha256 name" lines
  awk '/^Checksums-Sha256:/ {on = 1; next} /^[^ ]/ {on = 0} on && NF == 3 {print $1, $3}' "$1"
}

cache_complete() {
  local dsc=$1 sum name
  [ -f "$dsc" ] || return 1
  [ -n "$(dsc_files "$dsc")" ] || return 1
  while read -r sum name; do
    [ -f "$cache/$name" ] || return 1
    [ "$(sha256sum "$cache/$name" | cut -d' ' -f1)" = "$sum" ] || return 1
  done < <(dsc_files "$dsc")
}

dsc_path() { echo "$cache/${src_package}_${1#*:}.dsc"; }

download() { # version -> success when the cache holds its complete, verified files
  cache_complete "$(dsc_path "$1")" && return 0
  say "downloading $src_package=$1"
  # apt's own error lines ("E: Failed to fetch ... 404") would read as the set-up failing when a
  # fallback follows: they go to a log, and one plain line says what happened.
  local log=$cache/apt-source.log
  if ! (cd "$cache" && apt-get source -qq --download-only "$src_package=$1") >"$log" 2>&1; then
    say "the mirror does not serve the source of $src_package=$1 (apt's messages: $log)"
    return 1
  fi
  cache_complete "$(dsc_path "$1")" || die "downloaded files do not match $(dsc_path "$1")"
}

sort_versions_desc() {
  local a=() i j t
  mapfile -t a
  for ((i = 0; i < ${#a[@]}; i++)); do
    for ((j = i + 1; j < ${#a[@]}; j++)); do
      if dpkg --compare-versions "${a[j]}" gt "${a[i]}"; then t=${a[i]}; a[i]=${a[j]}; a[j]=$t; fi
    done
  done
  [ ${#a[@]} -eq 0 ] || printf '%s\n' "${a[@]}"
}

source_listed() {
  apt-cache showsrc "$src_package" 2>/dev/null | grep -qxF "Version: $1"
}

older_versions() {
  apt-cache showsrc "$src_package" 2>/dev/null | sed -n 's/^Version: //p' | sort -u |
    while read -r v; do dpkg --compare-versions "$v" lt "$1" && echo "$v"; done |
    sort_versions_desc
}

# Prints the version whose source is now in the cache. A mirror can list a source in its index
# yet lack the files (seen with security updates); then, unless PALDEX_LIBPNG_VERSION demands
# one version, the newest older source that can be had is taken, with a warning.
fetch_source() {
  local wanted=$1 v
  if cache_complete "$(dsc_path "$wanted")"; then echo "$wanted"; return 0; fi
  mkdir -p "$cache"
  # apt's download sandbox user must be able to write here.
  chmod 0777 "$cache" 2>/dev/null || true
  ensure_deb_src
  if download "$wanted"; then echo "$wanted"; return 0; fi
  # A fresh index helps only when the current one does not list the version at all.
  if [ -z "$apt_updated" ] && ! source_listed "$wanted"; then
    apt_update
    if download "$wanted"; then echo "$wanted"; return 0; fi
  fi
  [ -z "${PALDEX_LIBPNG_VERSION:-}" ] || die "cannot download $src_package=$wanted"
  say "taking the fallback: the newest older source of $src_package that the mirror serves"
  for v in $(older_versions "$wanted"); do
    if download "$v"; then
      say "warning: the source of $src_package=$wanted cannot be downloaded; building $v," \
          "which lacks the Debian fixes made after it"
      echo "$v"; return 0
    fi
  done
  die "cannot download $src_package=$wanted nor an older source (is a deb-src entry reachable?)"
}

# --- unpack and patch ----------------------------------------------------------------------
unpack_and_patch() { # dsc tree -> prints applied patch names
  local dsc=$1 tree=$2 orig debtar top
  orig=$(dsc_files "$dsc" | awk '$2 ~ /\.orig\.tar\./ {print $2}')
  debtar=$(dsc_files "$dsc" | awk '$2 ~ /\.debian\.tar\./ {print $2}')
  [ -n "$orig" ] && [ -n "$debtar" ] || die "$dsc names no .orig and .debian tarballs"
  rm -rf "$tree" "$tree.tmp"
  mkdir -p "$tree.tmp"
  tar -xf "$cache/$orig" -C "$tree.tmp" || die "cannot unpack $orig"
  top=$(find "$tree.tmp" -mindepth 1 -maxdepth 1)
  [ "$(echo "$top" | wc -l)" -eq 1 ] && [ -d "$top" ] || die "$orig has no single top folder"
  mv "$top" "$tree"
  rmdir "$tree.tmp"
  tar -xf "$cache/$debtar" -C "$tree" || die "cannot unpack $debtar"
  apply_series "$tree"
}

# debian/patches/series: one patch per line, optionally followed by a -pN level; # comments.
apply_series() {
  local tree=$1 series=$1/debian/patches/series name level rest
  [ -f "$series" ] || return 0
  while read -r name level rest; do
    case $name in ''|'#'*) continue ;; esac
    case $level in -p[0-9]*) ;; *) level=-p1 ;; esac
    patch -d "$tree" "$level" --batch --forward --silent <"$tree/debian/patches/$name" >&2 ||
      die "patch $name does not apply"
    echo "$name"
  done <"$series"
}

# --- build ---------------------------------------------------------------------------------
write_toolchain() {
  cat >"$1" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH $mingw_root)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
EOF
}

build_and_install() {
  local tree=$1 build=$2 log=$3
  write_toolchain "$build.toolchain.cmake"
  rm -rf "$build"
  {
    cmake -S "$tree" -B "$build" \
      -DCMAKE_TOOLCHAIN_FILE="$build.toolchain.cmake" \
      -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
      -DPNG_FRAMEWORK=OFF -DPNG_DEBUG=OFF \
      -DZLIB_INCLUDE_DIR="$mingw_root/include" \
      -DZLIB_LIBRARY="$mingw_root/lib/libz.a" &&
      cmake --build "$build" -j"$(nproc)" &&
      cmake --install "$build"
  } >"$log" 2>&1 || { tail -n 30 "$log" >&2; die "CMake build failed; full log in $log"; }
}

main() {
  command -v "$cc" >/dev/null || die "$cc not found (install mingw-w64)"
  [ -f "$mingw_root/lib/libz.a" ] && [ -f "$mingw_root/include/zlib.h" ] ||
    die "MinGW zlib missing under $mingw_root (install libz-mingw-w64-dev)"
  local version
  version=$(wanted_version) || die "no version of $bin_package known to dpkg or apt"
  if build_present "$version"; then echo "$prefix"; return 0; fi

  mkdir -p "$prefix"
  exec 9>"$prefix/.lock"
  flock 9 || die "cannot lock $prefix/.lock"
  # Another run may have finished the build while this one waited for the lock.
  if build_present "$version"; then echo "$prefix"; return 0; fi

  local started=$SECONDS built tree patches
  built=$(fetch_source "$version")
  mkdir -p "$prefix/src"
  tree=$prefix/src/libpng-$built
  patches=$(unpack_and_patch "$(dsc_path "$built")" "$tree")
  say "applied $(echo "$patches" | grep -c . || true) Debian patches"
  rm -f "$stamp"
  rm -rf "${prefix:?}/include" "${prefix:?}/lib" "${prefix:?}/bin" "${prefix:?}/share"
  build_and_install "$tree" "$prefix/src/build" "$prefix/src/build.log"
  [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/include/png.h" ] ||
    die "install did not produce lib/libpng16.a and include/png.h in $prefix"
  {
    echo "wanted=$version"
    echo "version=$built"
    echo "$patches" | sed -n 's/^./patch=&/p'
  } >"$stamp"
  say "built libpng $built in $((SECONDS - started)) s"
  echo "$prefix"
}

main "$@"

#!/usr/bin/env bash
# Sets up a machine for building and testing PALDEX2000: Debian packages (MinGW-w64, 32-bit Wine,
# Xvfb and friends), the MinGW build of libpng, and the Wine prefix. Idempotent: a second run
# only checks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(cmake g++ make python3 mingw-w64 g++-mingw-w64-i686 wine wine32:i386 xvfb xdotool
          imagemagick libpng-dev zlib1g-dev libz-mingw-w64-dev libbenchmark-dev dpkg-dev
          pngcheck python3-mpmath python3-sympy googletest x11-utils
          python3-scipy python3-shapely
          libwim-dev wimtools admesh python3-stl libcoin-dev clang libclang-rt-14-dev
          crudini locales sox autoconf automake libtool pkg-config fonts-vlgothic)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root=""
  [ "$(id -u)" -eq 0 ] || as_root="sudo"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $as_root dpkg --add-architecture i386
  fi
  # An install that was interrupted earlier blocks every later one until it is finished.
  DEBIAN_FRONTEND=noninteractive $as_root dpkg --configure -a >/dev/null 2>&1 || true
  $as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The Japanese locale: under it Wine runs with code page 932 (the Japanese interface tests).
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  as_root=""
  [ "$(id -u)" -eq 0 ] || as_root="sudo"
  $as_root sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $as_root tee -a /etc/locale.gen >/dev/null
  $as_root locale-gen >/dev/null
fi

# LinuxCNC's rs274, the independent NC interpreter the NC tests compare against.
if [ -x "$root/scripts/setup_rs274.sh" ]; then
  "$root/scripts/setup_rs274.sh" >/dev/null
fi

# libpng for the Windows build, from Debian's source package (cached in build/).
if [ -x "$root/scripts/build_libpng_mingw.sh" ]; then
  "$root/scripts/build_libpng_mingw.sh" >/dev/null
fi

# wimlib's LZMS codec for the Windows build (a DLL beside paldex.exe), from Debian's source
# package or the upstream tarball in ../shared/deps. Without it the Windows build stores .DMFZ
# blocks uncompressed.
if [ -x "$root/scripts/build_wimlib_mingw.sh" ]; then
  "$root/scripts/build_wimlib_mingw.sh" >/dev/null ||
    echo "setup: warning: no MinGW build of wimlib; the Windows build writes .DMFZ blocks stored" \
      "(uncompressed) until the wimlib tarball is in $(cd "$root/.." && pwd)/shared/deps/ (see above)"
fi

# One Wine prefix per machine, reused.
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine}"
export WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "setup: creating the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
echo "setup: ready"

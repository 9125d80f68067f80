#!/bin/sh
# Installs LinuxCNC's stand-alone G-code interpreter rs274 (Debian linuxcnc-uspace), the
# independent peer the NC interpreter tests compare against. Safe to run again.
set -e
if command -v rs274 >/dev/null 2>&1; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO=sudo; fi
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends linuxcnc-uspace

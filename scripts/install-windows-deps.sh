#!/usr/bin/env bash
# Installs what the Windows build and its tests need, from Debian's packages: the
# MinGW-w64 cross toolchain, Wine, and the tools that check resources. Run as root (or
# through sudo) on Debian 12.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=(
  # the cross toolchain and the zlib it links
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev
  # building the dependencies from Debian's source packages
  cmake make pkg-config dpkg-dev debian-archive-keyring
  # running the Windows tests: Wine, a display, a sound server, keyboard input
  wine wine64 libwine fonts-wine xvfb xauth xdotool imagemagick pulseaudio pulseaudio-utils sox
  # checking the executable's resources
  icoutils
  # the installer
  nsis
  # a window manager for the screenshots' title bars
  openbox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f '${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  apt-get update
  apt-get install -y "${missing[@]}"
fi

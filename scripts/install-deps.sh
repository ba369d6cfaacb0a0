#!/usr/bin/env bash
# Installs everything Quorvel needs to build, run and test, from Debian's packages.
# Run as root (or through sudo) on Debian 12.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=(
  # build
  cmake g++ make pkg-config
  libwxgtk3.2-dev libglib2.0-dev libx11-dev portaudio19-dev libfftw3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the program's sound goes through ALSA's default device, routed to PulseAudio
  libasound2-plugins
  # tests: a display, a sound server, keyboard input, recording and analysis
  xvfb xauth xdotool x11-apps imagemagick
  pulseaudio pulseaudio-utils alsa-utils sox
  locales fonts-dejavu-core fonts-liberation
)

apt-get update
apt-get install -y "${packages[@]}"

# --- Windows: the MinGW-w64 cross toolchain, Wine and the resource tools ---------------
"$(dirname "$0")/install-windows-deps.sh"

# The tests format numbers under a Russian locale.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf8$'; then
  sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen
fi

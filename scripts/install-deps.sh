#!/usr/bin/env bash
# Installs everything Quorvel needs to build, run and test, from Debian's packages.
# Run on Debian 12 as root, or as a user who may use sudo: the script then raises itself.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    exec sudo -- "$(readlink -f "$0")" "$@"
  fi
  echo "install-deps.sh: run it as root, or install sudo" >&2
  exit 1
fi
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
  # the dialogs' layout asks GTK for the natural size of its entries
  libgtk-3-dev
  # fuzzing: clang with libFuzzer and its sanitizer runtimes (scripts/fuzz.sh)
  clang libclang-rt-14-dev
  # installing and packaging: the man page of a command-line program, the Debian
  # package's dependencies (CPack reads the binaries with file and dpkg-shlibdeps),
  # and the checks of the desktop entry, the AppStream data, the icons, the window's
  # class and the package
  help2man file dpkg-dev
  desktop-file-utils appstream lintian librsvg2-bin x11-utils
  # sound files (the engine's writers, quorvel-render, the tests' reader) and the
  # command line of quorvel-render
  libsndfile1-dev libcli11-dev
  # the sound device on Linux goes to the sound server natively (libpulse); the
  # end-to-end load test keeps two cores busy with CPU hogs
  libpulse-dev stress-ng
  # the end-to-end tests on PipeWire as well: its server, session manager and
  # PulseAudio-compatible server, on a D-Bus session of their own
  pipewire pipewire-pulse wireplumber dbus-daemon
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

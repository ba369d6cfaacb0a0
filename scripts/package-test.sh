#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree, checks it with lintian,
# installs it with apt-get, runs the installed programs from PATH, removes it again and
# checks that nothing of it is left. It installs into the system: run it as root (or as a
# user who may use sudo) on a machine where that is welcome, such as CI.
# Usage: scripts/package-test.sh [BUILD_DIR]   (default build/, as scripts/build.sh makes it)
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || { echo "package-test.sh: run it as root, or install sudo" >&2; exit 1; }
  exec sudo -- "$(readlink -f "$0")" "$@"
fi
cd "$(dirname "$0")/.."
build=$(readlink -f "${1:-build}")
export DEBIAN_FRONTEND=noninteractive
apt_get() { apt-get -q -o DPkg::Lock::Timeout=600 -y "$@"; }

step() { echo "--- $*"; }
fail() {
  echo "FAIL: $*"
  exit 1
}
work=$(mktemp -d /tmp/quorvel-package.XXXXXX)
installed=no
cleanup() {
  # A failed run leaves the system as it found it.
  [ "$installed" = yes ] && apt_get purge quorvel >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

step "the package"
rm -rf "$build/package"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$build/package"
debs=("$build"/package/quorvel_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single quorvel_*.deb"
deb=${debs[0]}
dpkg-deb --info "$deb"
version=$(dpkg-deb --field "$deb" Version)

step "lintian (errors fail; warnings and notes are listed)"
lintian --fail-on error --display-info --pedantic "$deb" 2>&1 | grep -v '^running with root privileges' ||
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors"

step "apt-get install ./$(basename "$deb")"
installed=yes
(cd "$(dirname "$deb")" && apt_get install "./$(basename "$deb")")
dpkg -L quorvel | sort >"$work/files"
[ "$(command -v quorvel)" = /usr/bin/quorvel ] || fail "quorvel is not on PATH from /usr/bin"

step "the installed tree"
bash tests/desktop/check-install.sh /usr "$version"

step "the installed quorvel under Xvfb with a private sound server"
# The same run as the end-to-end test of the build tree: Enter starts the default sweep,
# the null sink's monitor is recorded and must hold it; without a server, one error box.
bash tests/e2e/run-e2e.sh sweep "$(command -v quorvel)" "$build/tests/e2e/quorvel_e2e_check" ||
  fail "the installed quorvel failed its end-to-end run (status $?)"

if grep -qx /usr/bin/quorvel-render "$work/files"; then
  step "the installed quorvel-render"
  [ "$(command -v quorvel-render)" = /usr/bin/quorvel-render ] ||
    fail "quorvel-render is not on PATH from /usr/bin"
  out=$work/tone.wav
  quorvel-render --waveform sine --mode constant --from 1000 --length 0.5 "$out" ||
    fail "quorvel-render failed (status $?)"
  [ -s "$out" ] || fail "quorvel-render wrote no $out"
  seconds=$(sox --info -D "$out")
  awk -v s="$seconds" 'BEGIN { exit !(s > 0.49 && s < 0.51) }' ||
    fail "the rendered file lasts $seconds s instead of 0.5 s"
  echo "quorvel-render wrote $seconds s"
fi

step "apt-get purge quorvel"
apt_get purge quorvel
installed=no
dpkg-query -W -f '${db:Status-Status}\n' quorvel 2>/dev/null | grep -qx installed &&
  fail "the package is still installed"
left=0
while read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  # A folder may stay when other packages share it (/usr/share/icons/hicolor/...).
  if [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then
    continue
  fi
  echo "left behind: $path"
  left=$((left + 1))
done <"$work/files"
[ "$left" -eq 0 ] || fail "$left path(s) of the package are left in the installed tree"
echo "PASS: quorvel $version packaged, installed, run and removed without a trace"

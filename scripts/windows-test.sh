#!/usr/bin/env bash
# Runs every Windows test of build-windows/ (scripts/windows-build.sh) under Wine:
# one private Wine prefix, one Xvfb display and one wineserver for the whole run, and a
# private PulseAudio daemon with a null sink that Wine's PulseAudio driver reaches.
# Everything it starts it ends by process id. Extra arguments go to ctest.
set -u
cd "$(dirname "$0")/.."
build=${QUORVEL_WINDOWS_BUILD:-build-windows}
[ -f "$build/CTestTestfile.cmake" ] || { echo "no Windows build in $build: run scripts/windows-build.sh" >&2; exit 1; }

. "$(dirname "$0")/windows/wine-session.sh"

# The recorded tests' stall probe runs natively: the Linux build's checker, where built.
linux_checker="${QUORVEL_LINUX_BUILD:-build}/tests/e2e/quorvel_e2e_check"
[ -x "$linux_checker" ] && export QUORVEL_E2E_PROBE="$(realpath "$linux_checker")"

# Wine's programs spend most of their start waiting on the server, so several run at
# once; the window tests and the recorded ones are marked to run alone.
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "${QUORVEL_WINE_TEST_JOBS:-4}" "$@"

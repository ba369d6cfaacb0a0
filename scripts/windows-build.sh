#!/usr/bin/env bash
# Cross-builds quorvel.exe, its tests and benchmarks for 64-bit Windows into
# build-windows/ with Debian's MinGW-w64, warnings as errors. On a fresh Debian 12
# machine it first installs the toolchain and Wine (as root) and builds the dependencies
# from Debian's source packages (cached under /var/cache/quorvel-mingw/).
# Extra arguments go to cmake's configure step.
# Then CPack makes the downloads in build-windows/dist/: the installer
# Quorvel-<version>-win64-setup.exe and the portable Quorvel-<version>-win64.zip.
# Environment: QUORVEL_DEPS_JOBS (jobs for the dependencies), QUORVEL_JOBS (for Quorvel).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then
  ./scripts/install-windows-deps.sh
elif ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
  sudo ./scripts/install-windows-deps.sh
fi
prefix=$(./scripts/windows-deps.sh)
# A build configured against another dependency prefix starts afresh: its cache holds
# that prefix's paths.
if [ -f build-windows/CMakeCache.txt ] && ! grep -qx "QUORVEL_MINGW_PREFIX:UNINITIALIZED=$prefix\|QUORVEL_MINGW_PREFIX:PATH=$prefix\|QUORVEL_MINGW_PREFIX:STRING=$prefix" build-windows/CMakeCache.txt; then
  rm -rf build-windows
fi
cmake -S . -B build-windows \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/scripts/windows/mingw-w64-x86_64.cmake" \
  -DQUORVEL_MINGW_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DQUORVEL_WERROR=ON \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/windows/wine-run.sh" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
  "$@"
cmake --build build-windows -j "${QUORVEL_JOBS:-$(nproc)}"
# The downloads: the installer (NSIS) and the portable zip.
cpack --config build-windows/CPackConfig.cmake -B "$PWD/build-windows/dist"
rm -rf build-windows/dist/_CPack_Packages

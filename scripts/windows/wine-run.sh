#!/usr/bin/env bash
# Runs one Windows program of the build under Wine, in the test run's own prefix
# (scripts/windows-test.sh sets WINEPREFIX); ctest uses it for every Windows test.
# Without a prefix it refuses, so that nothing creates ~/.wine behind the user's back.
set -u
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run.sh: WINEPREFIX is not set; run the Windows tests through scripts/windows-test.sh" >&2
  exit 1
fi
export WINEDEBUG=${WINEDEBUG:--all}
exec wine "$@"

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
# A Windows program takes longer than this to start under Wine; wine failing sooner
# (and silently, with its messages off) has not run the program at all. That happened
# once in a whole run of the Windows tests on two cores; it is said, and tried once more.
started=$(date +%s%N)
wine "$@"
status=$?
if [ "$status" -ne 0 ] && [ $(( $(date +%s%N) - started )) -lt 100000000 ]; then
  echo "wine-run.sh: wine ended at once with status $status without running $1; once more" >&2
  wine "$@"
  status=$?
fi
exit "$status"

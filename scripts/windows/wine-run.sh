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
# Wine once failed silently within 0.01 s (its messages off) without running the
# program, in a whole run of the Windows tests on two cores. A failure within 0.1 s may
# be that, or a quick program's own: either way it is said, and tried once more, which
# a program that fails on its own does again.
started=$(date +%s%N)
wine "$@"
status=$?
if [ "$status" -ne 0 ] && [ $(( $(date +%s%N) - started )) -lt 100000000 ]; then
  echo "wine-run.sh: $1 ended within 0.1 s with status $status; once more, in case wine did not start it" >&2
  wine "$@"
  status=$?
fi
exit "$status"

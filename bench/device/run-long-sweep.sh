#!/usr/bin/env bash
# The long version of the end-to-end drift test: the real program plays its default
# cyclic sweep for ten minutes into a private PulseAudio null sink, and the recording
# gives the lag of every cycle (start and end), the dropouts (digital silence of 2 ms or
# more) and the worst jump of the frequency track.
#
# Usage: run-long-sweep.sh BUILD_DIR [SECONDS] [rest|load]
#   rest  (default) on whatever cores the system gives it
#   load  on cores 0 and 1, with two CPU hogs on the same cores
# Prints the checker's figures; exits 1 when a bound of the end-to-end test is missed.
set -u
build=${1:?usage: run-long-sweep.sh BUILD_DIR [SECONDS] [rest|load]}
seconds=${2:-600}
case "${3:-rest}" in
  rest) scenario=drift ;;
  load) scenario=drift-load ;;
  *) echo "the third argument is rest or load"; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
exec bash "$here/../../tests/e2e/run-e2e.sh" "$scenario" "$build/app/quorvel" \
  "$build/tests/e2e/quorvel_e2e_check" "$seconds"

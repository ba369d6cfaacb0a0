#!/usr/bin/env bash
# quorvel_e2e_check against made-up recordings from quorvel_e2e_fixture: each planted
# fault gives its status (0 holds, 1 a fault, 3 a gap alone), and what a stall of the
# machine or a busy host explains is reported, not judged.
#
# Usage: check-fixtures.sh PATH/TO/quorvel_e2e_fixture PATH/TO/quorvel_e2e_check linux|windows
# The last argument names the checker's build: the Windows one lets the lag move at a
# gap. QUORVEL_E2E_RUNNER, where set, starts both programs (Wine).
set -u
fixture=$1 checker=$2 platform=$3
runner=()
[ -n "${QUORVEL_E2E_RUNNER:-}" ] && runner=("$QUORVEL_E2E_RUNNER")
work=$(mktemp -d /tmp/quorvel-e2e-fixtures.XXXXXX)
trap 'rm -rf "$work"' EXIT

for kind in clean staircase gap moved-gap log-clean bands-clean bands-nominal bands-skip; do
  "${runner[@]}" "$fixture" "$kind" "$work/$kind.wav" || { echo "FAIL: no $kind fixture"; exit 1; }
done

# expect STATUS KIND HOST_SHARE [STALL_FROM STALL_TO]: stall times in seconds of the
# recording (the recording "started" at wall-clock second 1000).
failures=0
expect() {
  local want=$1 kind=$2 share=$3 got
  : >"$work/stalls"
  [ $# -eq 5 ] && awk -v f="$4" -v t="$5" 'BEGIN { printf "%.6f %.6f\n", 1000 + f, 1000 + t }' >"$work/stalls"
  "${runner[@]}" "$checker" sweep "$work/$kind.wav" "$share" "$work/stalls" 1000 >"$work/out" 2>&1
  got=$?
  if [ "$got" -eq "$want" ]; then
    echo "ok   $kind, host share $share %${4:+, stall $4 to $5 s}: status $got"
  else
    echo "FAIL $kind, host share $share %${4:+, stall $4 to $5 s}: status $got instead of $want"
    sed 's/^/     /' "$work/out"
    failures=$((failures + 1))
  fi
}

expect 0 clean 0
# A worker kept from the processor: a staircase, whatever the host took, unless the
# machine itself stalled for about as long just then.
expect 1 staircase 0
expect 1 staircase 5
expect 0 staircase 0 13.50 13.62
expect 1 staircase 0 13.50 13.55
expect 1 staircase 0 3.50 3.62
# A gap alone gives 3; a stall at the gap, or a busy host, excuses it.
expect 3 gap 0
expect 0 gap 0 13.00 13.01
expect 0 gap 5
# A gap after which the lag moved: a fault of the track where the lag must stay put (the
# Linux output), the gap alone where the driver plays on after it (Wine's).
if [ "$platform" = windows ]; then
  expect 3 moved-gap 0
  expect 0 moved-gap 5
else
  expect 1 moved-gap 0
  expect 1 moved-gap 5
fi

# The other modes' checks: each holds its own clean recording and refuses the others'.
expect_mode() {
  local mode=$1 want=$2 kind=$3 got
  "${runner[@]}" "$checker" "$mode" "$work/$kind.wav" 0 >"$work/out" 2>&1
  got=$?
  if [ "$got" -eq "$want" ]; then
    echo "ok   $mode check of $kind: status $got"
  else
    echo "FAIL $mode check of $kind: status $got instead of $want"
    sed 's/^/     /' "$work/out"
    failures=$((failures + 1))
  fi
}
expect_mode log 0 log-clean
expect_mode log 1 clean          # a linear sweep is no logarithmic one
expect_mode bands 0 bands-clean
expect_mode bands 1 bands-nominal  # a nominal label is not the band's frequency
expect_mode bands 1 bands-skip
expect_mode bands 1 log-clean

[ "$failures" -eq 0 ] && echo PASS
[ "$failures" -eq 0 ]

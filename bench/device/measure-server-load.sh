#!/usr/bin/env bash
# The sound server's own load while the real program plays its default sweep into a
# private null sink: its processor time (all its threads, as a share of one core) and its
# context switches a second (voluntary and not, every thread: its wake-ups), at 44.1 and
# 48 kHz, on PulseAudio and on PipeWire (pipewire, wireplumber and pipewire-pulse
# together). Nothing records the sink meanwhile.
#
# Usage: measure-server-load.sh BUILD_DIR [SECONDS] [RATES...]
#   SECONDS each measurement (default 60), RATES default 44100 48000;
#   QUORVEL_BENCH_SERVERS="pulse" (or "pipewire") measures one server only.
# Prints one line per server and rate, then a Markdown table of them.
set -u
build=${1:?usage: measure-server-load.sh BUILD_DIR [SECONDS] [RATES...]}
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
rates=("$@")
[ "${#rates[@]}" -gt 0 ] || rates=(44100 48000)
here=$(cd "$(dirname "$0")" && pwd)
lines=()
for server in ${QUORVEL_BENCH_SERVERS:-pulse pipewire}; do
  for rate in "${rates[@]}"; do
    line=$(QUORVEL_E2E_SERVER=$server QUORVEL_E2E_RATE=$rate bash "$here/../../tests/e2e/run-e2e.sh" \
      serverload "$build/app/quorvel" "$build/tests/e2e/quorvel_e2e_check" "$seconds" | grep '^server ')
    [ -n "$line" ] || { echo "no figures for $server at $rate Hz"; exit 1; }
    echo "$line"
    lines+=("$line")
  done
done
echo
echo "| server | sink rate | server CPU (one core) | context switches /s |"
echo "|---|---|---|---|"
for line in "${lines[@]}"; do
  echo "$line" | awk '{ sub(":", "", $4); printf "| %s | %s | %s %% | %s |\n", ($2 == "pulse" ? "PulseAudio" : "PipeWire"), $4, $6, $11 }'
done

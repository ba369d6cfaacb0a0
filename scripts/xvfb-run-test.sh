#!/usr/bin/env bash
# Runs one command under a private Xvfb display that this script starts and ends.
# Usage: xvfb-run-test.sh COMMAND [ARG ...]
# QUORVEL_XVFB_SCREEN sets the screen's size and depth (default 1280x1024x24).
set -u
display_number=$(( 100 + ($$ % 800) ))
while [ -e "/tmp/.X${display_number}-lock" ] || [ -e "/tmp/.X11-unix/X${display_number}" ]; do
  display_number=$(( display_number + 1 ))
done
Xvfb ":${display_number}" -screen 0 "${QUORVEL_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null' EXIT
for _ in $(seq 1 100); do
  [ -e "/tmp/.X11-unix/X${display_number}" ] && break
  sleep 0.05
done
export DISPLAY=":${display_number}" GDK_BACKEND=x11 NO_AT_BRIDGE=1
"$@"

#!/usr/bin/env bash
# Runs a test program (the rest of the command line, a runner such as Wine first where
# there is one) on cores 0 and 1 while two CPU hogs keep both busy: the recorded sweeps
# must keep their pace when the worker and the writer's thread share a loaded machine.
# Exits with the program's status, or 77 (skipped) without taskset, stress-ng or two cores.
set -u
if [ -z "${QUORVEL_LOADED_PINNED:-}" ]; then
  command -v taskset >/dev/null && taskset -c 0,1 true 2>/dev/null || { echo "SKIP: no cores 0 and 1 to pin to"; exit 77; }
  QUORVEL_LOADED_PINNED=1 exec taskset -c 0,1 bash "$0" "$@"
fi
command -v stress-ng >/dev/null || { echo "SKIP: stress-ng is not installed"; exit 77; }
stress-ng --cpu 2 --timeout 300 --quiet &
hogs=$!
trap 'kill "$hogs" 2>/dev/null; wait "$hogs" 2>/dev/null' EXIT
sleep 0.3
"$@"

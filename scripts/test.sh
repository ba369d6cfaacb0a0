#!/usr/bin/env bash
# Builds Quorvel and runs every test through ctest (extra arguments go to cmake's configure step).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh "$@"
ctest --test-dir build --output-on-failure --timeout 600

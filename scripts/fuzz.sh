#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer into build-fuzz/ and runs each one
# for a while from its seed corpus (tests/fuzz/corpus/<target>). Any crash, sanitizer
# report or mismatch with a reference ends the run with a failure; libFuzzer leaves
# the failing input in build-fuzz/findings/<target>/.
#
#   scripts/fuzz.sh [seconds per target, default 30] [target ...]
#
# Targets: number_reader, settings_fill, engine_calls (all by default). New inputs
# that libFuzzer finds go to build-fuzz/corpus/<target>; the tree's corpus is only read.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
shift || true
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  targets=(number_reader settings_fill engine_calls)
fi

CC=clang CXX=clang++ cmake -S tests/fuzz -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "${QUORVEL_FUZZ_JOBS:-6}" >/dev/null

# The longest input each target is given.
declare -A max_len=([number_reader]=256 [settings_fill]=512 [engine_calls]=512)

for target in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$target"
  findings="build-fuzz/findings/$target"
  mkdir -p "$corpus" "$findings"
  log="build-fuzz/fuzz_$target.log"
  echo "== fuzz_$target for ${seconds} s"
  set +e
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
    "build-fuzz/fuzz_$target" "$corpus" "tests/fuzz/corpus/$target" \
      -max_total_time="$seconds" -max_len="${max_len[$target]:-512}" -timeout=30 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1
  status=$?
  set -e
  grep -E '^(Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzz_$target failed (exit $status); the failing input is in $findings/" >&2
    exit 1
  fi
done
echo "fuzzing passed: ${targets[*]}"

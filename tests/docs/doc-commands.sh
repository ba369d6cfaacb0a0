#!/usr/bin/env bash
# Every command of the documents' `sh` blocks (README.md and docs/*.md) is run here or by
# CI. Each line of such a block, split at `&&`, is one of:
#   run      quorvel-render and the test programs: run with this build, in a scratch
#            folder; a quorvel-render command must write the file it names
#   listed   ctest selections: listed with -N, and they must select at least one test
#   ci       the scripts, and the package's cpack and apt-get lines: .ci/run must run
#            the script (or the script that runs that line)
#   suite    `cmake --install`: desktop.install_tree installs the build the same way
#   checked  presets, build targets and benchmark programs: they must exist (they are
#            builds of their own or measurements, run by hand)
# A quorvel-render command piped into aplay runs with its standard output in a file.
# A command that is none of these fails the test, so a new one needs a way to be run.
# Usage: doc-commands.sh SOURCE_DIR BUILD_DIR PATH/TO/quorvel-render
set -u
source_dir=$1 build_dir=$2 render=$3
documents=("$source_dir/README.md" "$source_dir"/docs/*.md)
set -f  # from here on the documents' globs (quorvel_*.deb) stay words
ci=$source_dir/.ci/run
work=$(mktemp -d /tmp/quorvel-doc-commands.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0 count=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
note() { echo "$1: $2"; }

# .ci/run runs this script: names it, or names a script that names it.
names_script() { grep -Eq "(^|[[:space:]])(\./)?scripts/$2([[:space:]]|$)" "$1"; }
ci_runs_script() {
  local called
  names_script "$ci" "$1" && return 0
  for called in $(grep -Eo '(\./)?scripts/[A-Za-z0-9_.-]+\.sh' "$ci" | sed 's|^\./||' | sort -u); do
    [ -f "$source_dir/$called" ] && names_script "$source_dir/$called" "$1" && return 0
  done
  return 1
}

# The commands of every `sh` block, one a line, "FILE<TAB>COMMAND"; comments dropped.
doc_commands() {
  local file
  for file in "${documents[@]}"; do
    [ -f "$file" ] || continue
    awk -v f="${file#"$source_dir"/}" '
      /^```sh[[:space:]]*$/ { inside = 1; next }
      /^```/ { inside = 0; next }
      inside && !/^[[:space:]]*(#|$)/ { print f "\t" $0 }
    ' "$file"
  done
}

check_command() {
  local where=$1 line=$2
  # quorvel-render's standard output into a player: the render runs as written, and what
  # it writes to the pipe must be a whole WAV file.
  case "$line" in
    *quorvel-render*' - | aplay')
      line=${line% | aplay}
      local -a piped
      eval "piped=($line)" 2>/dev/null || { fail "$where: \"$line\" is too complex to check"; return; }
      count=$((count + 1))
      (cd "$work" && "$render" -q "${piped[@]:1}" >"$work/piped.wav" 2>"$work/out") ||
        { cat "$work/out"; fail "$where: $line"; return; }
      [ "$(head -c 4 "$work/piped.wav")" = RIFF ] || { fail "$where: \"$line\" wrote no WAV to the pipe"; return; }
      note run "$line | aplay (into a file)"
      return ;;
  esac
  # Only words, quoted or not: no expansion, and a pipe or a redirection is a syntax
  # error in the array, so the line is split as the shell splits it and nothing runs.
  case "$line" in
    *'$'* | *'`'*)
      fail "$where: \"$line\" is too complex to check"
      return ;;
  esac
  local -a words
  eval "words=($line)" 2>/dev/null || { fail "$where: \"$line\" is too complex to check"; return; }
  [ "${words[0]}" = sudo ] && words=("${words[@]:1}")
  local program=${words[0]} name
  count=$((count + 1))
  case "$program" in
    ./scripts/* | scripts/*)
      name=${program#./}
      name=${name#scripts/}
      if ci_runs_script "$name"; then
        note ci "$line"
      elif [ "$name" = render-spectrograms.sh ]; then
        # render.spectrograms_show_sox_aliasing runs it; here it runs as written.
        (cd "$work" && bash "$source_dir/scripts/$name" "$render" "$work/picture.png" >"$work/out" 2>&1) ||
          { cat "$work/out"; fail "$where: $line"; return; }
        note run "$line"
      else
        fail "$where: neither the suite nor CI runs scripts/$name"
      fi ;;
    build/render/quorvel-render | quorvel-render)
      local output=${words[${#words[@]}-1]}
      (cd "$work" && "$render" -q "${words[@]:1}" >"$work/out" 2>&1) ||
        { cat "$work/out"; fail "$where: $line"; return; }
      case "$output" in
        -*) ;;  # --help and the like write no file
        *) [ -s "$work/$output" ] || { fail "$where: \"$line\" wrote no $output"; return; } ;;
      esac
      note run "$line" ;;
    build/tests/*)
      "$build_dir/${program#build/}" "${words[@]:1}" >"$work/out" 2>&1 ||
        { tail -20 "$work/out"; fail "$where: $line"; return; }
      note run "$line" ;;
    ctest)
      if [ "${words[1]}" = --preset ]; then
        (cd "$source_dir" && ctest --list-presets 2>/dev/null) | grep -q "\"${words[2]}\"" ||
          { fail "$where: no test preset ${words[2]}"; return; }
        note checked "$line"
        return
      fi
      # The same selection, listed: the build directory is this build.
      local -a args=() skip=0 word
      for word in "${words[@]:1}"; do
        if [ "$skip" = 1 ]; then skip=0; continue; fi
        case "$word" in
          --test-dir) skip=1 ;;
          -j* | --output-on-failure | -V | --timeout) [ "$word" = --timeout ] && skip=1 ;;
          *) args+=("$word") ;;
        esac
      done
      local total
      total=$(ctest --test-dir "$build_dir" -N "${args[@]}" | sed -n 's/^Total Tests: //p')
      [ "${total:-0}" -gt 0 ] || { fail "$where: \"$line\" selects no test"; return; }
      note listed "$line ($total tests)" ;;
    cmake)
      case "${words[1]}" in
        --preset)
          (cd "$source_dir" && cmake --list-presets 2>/dev/null) | grep -q "\"${words[2]}\"" ||
            { fail "$where: no configure preset ${words[2]}"; return; }
          note checked "$line" ;;
        --install)
          ctest --test-dir "$build_dir" -N -R '^desktop\.install_tree$' | grep -q 'Total Tests: 1' ||
            { fail "$where: desktop.install_tree does not run \"$line\""; return; }
          note suite "$line" ;;
        --build)
          local target="" i
          for ((i = 2; i < ${#words[@]}; i++)); do
            [ "${words[i]}" = --target ] && target=${words[i+1]}
          done
          if [ -n "$target" ]; then
            cmake --build "$build_dir" --target help 2>/dev/null | grep -Eq "(^|[ .])$target( |$)" ||
              { fail "$where: no build target $target"; return; }
          else
            # A preset's build: its directory must be the preset's.
            grep -q "\"\${sourceDir}/${words[2]}\"" "$source_dir/CMakePresets.json" ||
              { fail "$where: no preset builds into ${words[2]}"; return; }
          fi
          note checked "$line" ;;
        -S)
          grep -q 'cmake -S \. -B build' "$source_dir/scripts/build.sh" && ci_runs_script test.sh ||
            { fail "$where: CI does not configure as \"$line\""; return; }
          note ci "$line" ;;
        *) fail "$where: \"$line\" is run neither by the suite nor by CI" ;;
      esac ;;
    ./build/app/quorvel | build/app/quorvel | quorvel)
      # The end-to-end tests start the program and play its sweep.
      ctest --test-dir "$build_dir" -N -R '^e2e_sweep_and_no_server$' | grep -q 'Total Tests: 1' ||
        { fail "$where: no end-to-end test starts \"$line\""; return; }
      note suite "$line" ;;
    build/bench/*)
      [ -x "$build_dir/${program#build/}" ] || { fail "$where: no benchmark $program in the build"; return; }
      note checked "$line" ;;
    cpack | apt-get)
      # scripts/package-test.sh builds the package with cpack and installs it with apt-get.
      grep -q "^cpack -G DEB " "$source_dir/scripts/package-test.sh" &&
        grep -q 'apt_get install "\./' "$source_dir/scripts/package-test.sh" &&
        ci_runs_script package-test.sh || { fail "$where: CI does not run \"$line\""; return; }
      note ci "$line" ;;
    *) fail "$where: \"$line\" is run neither by the suite nor by CI" ;;
  esac
}

while IFS=$'\t' read -r where text; do
  # One line may hold several commands joined by &&.
  rest=$text
  while [ -n "$rest" ]; do
    part=${rest%%&&*}
    [ "$part" = "$rest" ] && rest="" || rest=${rest#*&&}
    part=$(echo "$part" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
    [ -n "$part" ] && check_command "$where" "$part"
  done
done < <(doc_commands)

[ "$count" -gt 0 ] || fail "no command found in the documents' sh blocks"
if [ "$failures" -gt 0 ]; then
  echo "$failures of $count commands are not covered"
  exit 1
fi
echo "PASS: all $count commands are run by the suite or by CI, or checked"

#!/usr/bin/env bash
# The Windows downloads under Wine, as a new user gets them (scripts/windows-build.sh
# makes them in build-windows/dist/). Each scenario works in a fresh copy of the run's
# Wine prefix (scripts/windows-test.sh), with a wineserver of its own.
#
# Usage: package-test.sh install SETUP.exe PROBE.exe VERSION PUBLISHER ICON.ico RUN-E2E.sh CHECKER.exe PROGRAM.exe
#   Silent install (/S /DESKTOP) into Program Files\Quorvel: the files, the shortcuts'
#   targets, the uninstall entry, the version blocks and icons of the installer and the
#   uninstaller; the installed program passes the recorded sweep (run-e2e.sh sweep);
#   silent uninstall leaves the prefix's files as they were, shortcuts and key gone.
#   Then /D= into a folder with a space and Cyrillic letters, without the desktop
#   shortcut; a file the user put there stays after the uninstall, nothing else. Last,
#   the installer's first page under a Russian and an English Windows: its caption.
# Usage: package-test.sh zip ZIP VERSION PROGRAM.exe
#   (PROGRAM.exe is the build's quorvel.exe: a download older than it is stale.)
#   The zip unpacked into a folder with a space and Cyrillic letters: the program starts
#   from there and ends on Esc, quorvel-render writes FLAC there, and nothing changes
#   outside the folder.
# Prints the installer's size and the install and uninstall times.
set -u
scenario=$1
shift

fail() { echo "FAIL: $*"; exit 1; }
[ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] && [ -n "${DISPLAY:-}" ] || fail "run under scripts/windows-test.sh"
for tool in xdotool cmp; do command -v "$tool" >/dev/null || fail "$tool is not installed"; done

work=$(mktemp -d /tmp/quorvel-package.XXXXXX)
prefix="$work/prefix"
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  if [ -d "$prefix" ]; then
    WINEPREFIX=$prefix wineserver -k 2>/dev/null   # this scenario's own server only
    WINEPREFIX=$prefix wineserver -w 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The run's prefix, never installed into, copied whole: what the installer writes must
# not reach it. Its server is the run's; this copy gets its own with its first program.
cp -a "$WINEPREFIX" "$prefix" || fail "the Wine prefix could not be copied"
export WINEPREFIX="$prefix"
drive_c="$prefix/drive_c"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
seconds_since() { awk -v a="$1" -v b="$(now_ms)" 'BEGIN { printf "%.1f", (b - a) / 1000 }'; }
lower() { tr '[:upper:]' '[:lower:]'; }
to_unix() { winepath -u "$1" 2>/dev/null; }

# Every file and folder of drive C, but the temporary folders, which the installer and
# Wine itself use for their own passing files.
snapshot() {
  (cd "$drive_c" && find . \( -path './windows/temp' -o -path './users/*/AppData/Local/Temp' -o -path './users/*/Temp' \
    ${1:+-o -path "$1"} \) -prune -o -print) | LC_ALL=C sort
}

# The strings of a file's version block, one to a line.
version_strings() {
  wrestool -x --raw -t 16 "$1" 2>/dev/null | iconv -f UTF-16LE -t UTF-8 -c | tr -c '[:print:]' '\n' | grep -v '^$'
}
# Fails unless the version block of $1 names the product Quorvel, at version $2.
check_version_block() {
  local strings
  strings=$(version_strings "$1")
  [ -n "$strings" ] || fail "$(basename "$1") has no version block"
  for pair in "ProductName Quorvel" "ProductVersion $2" "FileVersion $2"; do
    read -r key value <<<"$pair"
    grep -A1 -x "$key" <<<"$strings" | tail -n 1 | grep -qx "$value" ||
      fail "$(basename "$1"): $key is not \"$value\" in its version block: $(tr '\n' ' ' <<<"$strings")"
  done
}
# Fails unless the first icon group of $1 holds the images of the icon file $2.
check_icon() {
  local exe=$1 ico=$2 name
  name=$(basename "$exe")
  mkdir -p "$work/icons-$name/want" "$work/icons-$name/got"
  wrestool -x -t 14 "$exe" -o "$work/icons-$name/group.ico" 2>/dev/null || fail "$name has no icon group"
  icotool -x -o "$work/icons-$name/want" "$ico" && icotool -x -o "$work/icons-$name/got" "$work/icons-$name/group.ico" ||
    fail "the icons of $name could not be read"
  local f image
  for f in "$work/icons-$name/want"/*; do
    image=${f##*/}
    image=${image#*_}   # icotool names them FILE_INDEX_WxHxBPP.png
    cmp -s "$f" "$work/icons-$name/got/group_$image" || fail "$name's icon image $image differs from Quorvel's"
  done
  [ "$(ls "$work/icons-$name/got" | wc -l)" = "$(ls "$work/icons-$name/want" | wc -l)" ] ||
    fail "$name's icon has other images than Quorvel's: $(ls "$work/icons-$name/got" | tr '\n' ' ')"
}

case "$scenario" in
install)
  setup=$1 probe=$2 version=$3 publisher=$4 icon=$5 run_e2e=$6 checker=$7 built=$8
  [ -f "$setup" ] || fail "no installer at $setup: run scripts/windows-build.sh"
  [ "$setup" -nt "$built" ] || fail "the installer is older than $(basename "$built"): run scripts/windows-build.sh"
  echo "installer: $(basename "$setup"), $(stat -c %s "$setup") bytes"
  check_version_block "$setup" "$version"
  check_icon "$setup" "$icon"

  probe() { wine "$probe" "$@" 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }
  programs_win=$(probe folder programs) || fail "the Start-menu folder is unknown"
  desktop_win=$(probe folder desktop) || fail "the desktop folder is unknown"
  wineserver -w
  programs=$(to_unix "$programs_win") desktop=$(to_unix "$desktop_win")
  before=$(snapshot)

  # --- the default folder, with the desktop shortcut ---------------------------------
  started=$(now_ms)
  wine "$setup" /S /DESKTOP || fail "the silent install ended with status $?"
  wineserver -w
  echo "silent install: $(seconds_since "$started") s"
  folder_win='C:\Program Files\Quorvel'
  folder="$drive_c/Program Files/Quorvel"
  [ -d "$folder" ] || fail "nothing was installed in $folder_win"
  files=$(cd "$folder" && ls | LC_ALL=C sort | tr '\n' ' ')
  [ "$files" = "LICENSE.txt quorvel-render.exe quorvel.exe uninstall.exe " ] ||
    fail "the folder holds [$files], not the programs, the licence and the uninstaller"
  check_version_block "$folder/uninstall.exe" "$version"
  check_icon "$folder/uninstall.exe" "$icon"
  check_version_block "$folder/quorvel.exe" "$version"

  for lnk in "$programs_win\\Quorvel.lnk" "$desktop_win\\Quorvel.lnk"; do
    target=$(probe shortcut "$lnk") || fail "no shortcut $lnk"
    [ "$(lower <<<"$target")" = "$(lower <<<"$folder_win\\quorvel.exe")" ] ||
      fail "the shortcut $lnk leads to \"$target\""
  done

  entry=$(probe uninstall-entry Quorvel) || fail "no uninstall entry Quorvel"
  value() { sed -n "s/^$1=//p" <<<"$entry"; }
  expect() {
    [ "$(value "$1")" = "$2" ] || fail "the uninstall entry's $1 is \"$(value "$1")\", not \"$2\""
  }
  expect DisplayName Quorvel
  expect DisplayVersion "$version"
  expect Publisher "$publisher"
  expect DisplayIcon "$folder_win\\quorvel.exe,0"
  expect UninstallString "\"$folder_win\\uninstall.exe\""
  expect QuietUninstallString "\"$folder_win\\uninstall.exe\" /S"
  size=$(value EstimatedSize)
  bytes=$(cat "$folder"/* | wc -c)
  [[ "$size" =~ ^#[0-9]+$ ]] && [ $(( ${size#\#} - bytes / 1024 )) -ge -4 ] && [ $(( ${size#\#} - bytes / 1024 )) -le 4 ] ||
    fail "the uninstall entry's EstimatedSize is \"$size\", the folder holds $(( bytes / 1024 )) KiB"

  # --- the installed program, started as the Start menu starts it ---------------------
  wineserver -w
  bash "$run_e2e" sweep "$folder_win\\quorvel.exe" "$checker" || fail "the installed program failed the recorded sweep"

  # --- the silent uninstall ------------------------------------------------------------
  started=$(now_ms)
  wine "$folder/uninstall.exe" /S || fail "the silent uninstall ended with status $?"
  wineserver -w   # the uninstaller runs on from a copy of itself in the temporary folder
  echo "silent uninstall: $(seconds_since "$started") s"
  [ ! -e "$folder" ] || fail "the uninstall left $folder_win: $(ls -A "$folder" | tr '\n' ' ')"
  [ ! -e "$programs/Quorvel.lnk" ] || fail "the uninstall left the Start-menu shortcut"
  [ ! -e "$desktop/Quorvel.lnk" ] || fail "the uninstall left the desktop shortcut"
  probe uninstall-entry Quorvel >/dev/null; status=$?
  [ "$status" -eq 2 ] || fail "the uninstall entry is still there (probe status $status)"
  after=$(snapshot)
  [ "$before" = "$after" ] || fail "the install and uninstall changed drive C: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"

  # --- another folder, with a space and Cyrillic letters; no desktop shortcut ----------
  other_win='C:\Программы\Мой Quorvel'
  other="$drive_c/Программы/Мой Quorvel"
  # /D= takes the rest of the command line, unquoted, as the folder: through cmd, as a
  # user types it.
  wine cmd /c "$(winepath -w "$setup" 2>/dev/null) /S /D=$other_win" || fail "the install into $other_win failed"
  wineserver -w
  [ -f "$other/quorvel.exe" ] && [ -f "$other/quorvel-render.exe" ] || fail "nothing was installed in $other_win"
  [ ! -e "$folder" ] || fail "/D= was not followed: $folder_win was made"
  [ ! -e "$desktop/Quorvel.lnk" ] || fail "a desktop shortcut was made without /DESKTOP"
  target=$(probe shortcut "$programs_win\\Quorvel.lnk") || fail "no Start-menu shortcut for $other_win"
  [ "$(lower <<<"$target")" = "$(lower <<<"$other_win\\quorvel.exe")" ] || fail "the shortcut leads to \"$target\""
  entry=$(probe uninstall-entry Quorvel) || fail "no uninstall entry for $other_win"
  expect QuietUninstallString "\"$other_win\\uninstall.exe\" /S"
  echo "a note of the user's" > "$other/заметки.txt"
  wine "$other_win\\uninstall.exe" /S || fail "the uninstall from $other_win failed"
  wineserver -w
  left=$(cd "$other" 2>/dev/null && ls -A | tr '\n' ' ')
  [ "$left" = "заметки.txt " ] || fail "after the uninstall $other_win holds [$left], not only the user's file"
  [ ! -e "$programs/Quorvel.lnk" ] || fail "the uninstall left the Start-menu shortcut"
  probe uninstall-entry Quorvel >/dev/null
  [ $? -eq 2 ] || fail "the uninstall entry is still there"

  # --- the pages speak Russian, and English on an English Windows -----------------------
  for case in "ru_RU.UTF-8|Установка Quorvel" "en_US.UTF-8|Quorvel Setup"; do
    locale=${case%%|*} title=${case#*|}
    LC_ALL=$locale LANG=$locale wine "$setup" >/dev/null 2>&1 &
    shown=""
    for _ in $(seq 1 300); do
      for w in $(xdotool search --onlyvisible --class '.' 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$title" ] && shown=$w
      done
      [ -n "$shown" ] && break
      sleep 0.1
    done
    wineserver -k 2>/dev/null   # this prefix's installer only
    wineserver -w 2>/dev/null
    [ -n "$shown" ] || fail "under $locale the installer showed no window \"$title\""
  done
  [ ! -e "$folder" ] && [ ! -e "$other/quorvel.exe" ] || fail "an installer that was not let through installed something"
  echo "PASS: installed, swept, uninstalled cleanly, in the default folder and in $other_win; pages in Russian and English"
  ;;

zip)
  zip=$1 version=$2 built=$3
  [ -f "$zip" ] || fail "no zip at $zip: run scripts/windows-build.sh"
  [ "$zip" -nt "$built" ] || fail "the zip is older than $(basename "$built"): run scripts/windows-build.sh"
  parent_win='C:\users\Public\Мои программы'
  parent="$drive_c/users/Public/Мои программы"
  before=$(snapshot './users/Public/Мои программы')
  mkdir -p "$parent" && (cd "$parent" && cmake -E tar xf "$zip") || fail "the zip could not be unpacked"
  top="Quorvel-$version-win64"
  files=$(cd "$parent/$top" 2>/dev/null && ls | LC_ALL=C sort | tr '\n' ' ')
  [ "$files" = "LICENSE.txt quorvel-render.exe quorvel.exe " ] || fail "the zip holds [$files] in $top"
  folder_win="$parent_win\\$top"

  # The program starts from the folder, shows its window, and ends on Esc.
  wine "$folder_win\\quorvel.exe" >"$work/program.log" 2>&1 &
  program_pid=$!
  window=""
  for _ in $(seq 1 300); do
    for w in $(xdotool search --onlyvisible --class '.' 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Quorvel ] && window=$w
    done
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$window" ] || fail "the unpacked program showed no window: $(cat "$work/program.log")"
  xdotool windowfocus --sync "$window" && xdotool key --clearmodifiers Escape
  for _ in $(seq 1 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "the unpacked program did not end on Esc"
  wait "$program_pid"; status=$?
  program_pid=""
  [ "$status" -eq 0 ] || fail "the unpacked program ended with status $status"

  # quorvel-render writes FLAC into the folder, from the folder.
  (cd "$parent/$top" && wine quorvel-render.exe --quiet --mode constant --from 1000 --length 0.5 tone.flac) ||
    fail "quorvel-render.exe failed in the unpacked folder"
  [ "$(head -c 4 "$parent/$top/tone.flac" 2>/dev/null)" = fLaC ] || fail "quorvel-render.exe wrote no FLAC file"
  wineserver -w
  after=$(snapshot './users/Public/Мои программы')
  [ "$before" = "$after" ] || fail "the portable program changed drive C outside its folder: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"
  echo "PASS: the zip runs from $folder_win"
  ;;
*)
  fail "unknown scenario $scenario"
  ;;
esac

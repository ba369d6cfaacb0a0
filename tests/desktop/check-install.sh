#!/usr/bin/env bash
# Checks an installed tree of Quorvel: the programs, the desktop entry, the AppStream
# data, the icons, the man pages and the licence. Both validators run pedantically;
# their warnings are printed, their errors fail the check.
# Usage: check-install.sh PREFIX VERSION   (PREFIX is /usr for the Debian package)
#        check-install.sh --from-build BUILD_DIR VERSION   (installs BUILD_DIR into a
#        temporary prefix with `cmake --install` first; $CMAKE names cmake)
set -u
export LC_ALL=C.UTF-8
from_build=""
if [ "$1" = --from-build ]; then
  from_build=$2
  shift
fi
prefix=$1
version=$2
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
for tool in desktop-file-validate appstreamcli identify rsvg-convert man; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d /tmp/quorvel-install-check.XXXXXX)
trap 'rm -rf "$work"' EXIT
if [ -n "$from_build" ]; then
  prefix=$work/prefix
  "${CMAKE:-cmake}" --install "$from_build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; echo "FAIL: cmake --install $from_build"; exit 1; }
fi

share=$prefix/share
desktop=$share/applications/quorvel.desktop
metainfo=$share/metainfo/quorvel.metainfo.xml

# --- the programs and their man pages -------------------------------------------------
[ -x "$prefix/bin/quorvel" ] || fail "no program at $prefix/bin/quorvel"
for name in quorvel quorvel-render; do
  [ -e "$prefix/bin/$name" ] || continue
  page=$share/man/man1/$name.1.gz
  if [ ! -f "$page" ]; then
    fail "$name has no man page at $page"
    continue
  fi
  # man reports what groff cannot set; a page that renders cleanly writes nothing there.
  MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/$name.txt" 2>"$work/$name.err"
  [ -s "$work/$name.err" ] && fail "the man page of $name has faults: $(cat "$work/$name.err")"
  grep -q "^NAME" "$work/$name.txt" || fail "the man page of $name has no NAME section"
  grep -q '???' "$work/$name.txt" && fail "the man page of $name has text lost to question marks"
  grep -Eq "^ +$name - " "$work/$name.txt" || fail "the man page of $name does not name it"
done
# quorvel-render's page: each example of its --help on a line of its own.
if [ -f "$work/quorvel-render.txt" ]; then
  wanted=$("$prefix/bin/quorvel-render" --help | sed -n '/^Examples:/,$p' | grep -Ec '^ +quorvel-render ')
  shown=$(sed -n '/^EXAMPLES/,/^[A-Z]/p' "$work/quorvel-render.txt" | grep -Ec '^ +quorvel-render ')
  [ "$wanted" -gt 0 ] && [ "$shown" -eq "$wanted" ] ||
    fail "the man page of quorvel-render starts $shown lines with an example of the $wanted in its --help"
fi

# --- the desktop entry ---------------------------------------------------------------
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
  value() { sed -n "s/^$1=//p" "$desktop" | head -1; }
  [ "$(value Exec)" = quorvel ] || fail "Exec is \"$(value Exec)\", not quorvel"
  [ "$(value Icon)" = quorvel ] || fail "Icon is \"$(value Icon)\", not quorvel"
  [ -n "$(value StartupWMClass)" ] || fail "the desktop entry has no StartupWMClass"
  value 'Comment\[ru\]' | grep -qP '\p{Cyrillic}' || fail "no Russian Comment[ru]"
  for word in tone sweep generator signal test; do
    value Keywords | tr ';' '\n' | grep -qx "$word" || fail "Keywords lacks \"$word\""
  done
  for word in тон развёртка генератор сигнал тест; do
    value 'Keywords\[ru\]' | tr ';' '\n' | grep -qx "$word" || fail "Keywords[ru] lacks \"$word\""
  done
else
  fail "no desktop entry at $desktop"
fi

# --- the icons of the hicolor theme --------------------------------------------------
for px in 16 32 48 128 256; do
  icon=$share/icons/hicolor/${px}x${px}/apps/quorvel.png
  if [ -f "$icon" ]; then
    size=$(identify -format '%wx%h' "$icon" 2>/dev/null)
    [ "$size" = "${px}x${px}" ] || fail "$icon is $size, not ${px}x${px}"
  else
    fail "no icon at $icon"
  fi
done
svg=$share/icons/hicolor/scalable/apps/quorvel.svg
rsvg-convert -w 64 -h 64 "$svg" -o "$work/svg.png" 2>/dev/null || fail "no usable scalable icon at $svg"

# --- the AppStream data ----------------------------------------------------------------
if [ -f "$metainfo" ]; then
  # The exit status is the same for errors and warnings: the report tells them apart.
  appstreamcli validate --no-net --pedantic --no-color "$metainfo" >"$work/appstream.txt" 2>&1
  status=$?
  sed -n 's/^\(.\)/  appstreamcli: \1/p' "$work/appstream.txt"
  grep -q '^E:' "$work/appstream.txt" && fail "appstreamcli reports errors in $metainfo"
  case $status in 0|3) ;; *) fail "appstreamcli failed to run (status $status)" ;; esac
  grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
    fail "the AppStream data launches no $(basename "$desktop")"
  grep -Eq "<release version=\"$version\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"" "$metainfo" ||
    fail "the AppStream data has no dated release $version"
  for element in '<content_rating type="oars-1.1"' '<project_license>MIT</project_license>' \
      '<screenshot type="default">' '<p xml:lang="ru">' '<binary>quorvel</binary>'; do
    grep -qF "$element" "$metainfo" || fail "the AppStream data lacks $element"
  done
  if [ -x "$prefix/bin/quorvel-render" ]; then
    grep -qF '<binary>quorvel-render</binary>' "$metainfo" ||
      fail "the AppStream data does not provide quorvel-render"
  fi
else
  fail "no AppStream data at $metainfo"
fi

# --- the licence -------------------------------------------------------------------------
grep -q "MIT License" "$share/doc/quorvel/copyright" 2>/dev/null ||
  fail "no licence in $share/doc/quorvel/copyright"

if [ "$failures" -ne 0 ]; then
  echo "$failures fault(s) in the tree under $prefix"
  exit 1
fi
echo "PASS: the tree under $prefix"

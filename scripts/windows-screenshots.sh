#!/usr/bin/env bash
# Screenshots of the Windows program under Wine (scripts/windows-build.sh first): idle,
# sweeping, its system menu open, and the About box, into docs/windows-*.png.
# Usage: scripts/windows-screenshots.sh [PATH/TO/quorvel.exe]
set -u
cd "$(dirname "$0")/.."
program=${1:-build-windows/app/quorvel.exe}
[ -f "$program" ] || { echo "no program at $program: run scripts/windows-build.sh first" >&2; exit 1; }
program=$(realpath "$program")

. "$(dirname "$0")/windows/wine-session.sh"

window_titled() {
  local w
  for w in $(xdotool search --onlyvisible --class '.' 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && { echo "$w"; return 0; }
  done
  return 1
}
wait_window() {
  local found
  for _ in $(seq 1 300); do
    found=$(window_titled "$1") && { echo "$found"; return 0; }
    sleep 0.1
  done
  return 1
}
# A window manager, so that Wine shows the windows as managed top-level windows with
# title bars; Wine draws the captions itself (not the manager's decorations), as Windows
# does. (A Wine desktop of its own would draw them too but takes no keys from xdotool.)
command -v openbox >/dev/null || { echo "openbox is not installed (scripts/install-windows-deps.sh)" >&2; exit 1; }
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
# The manager keeps no keys (Alt+Space is the program's system menu) and draws no frames.
cat > "$work/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <keyboard></keyboard>
  <mouse></mouse>
  <applications><application class="*"><decor>no</decor></application></applications>
</openbox_config>
XML
openbox --sm-disable --config-file "$work/openbox.xml" >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# The screen around the program's windows (menus and boxes included): the root window,
# cut to the area that is not the empty black screen.
shot() {
  import -window root "$work/screen.png" && convert "$work/screen.png" -trim +repage "$1" && echo "wrote $1"
}

mkdir -p docs
wine "$program" >"$work/program.log" 2>&1 &
pids+=($!)
window=$(wait_window Quorvel) || { cat "$work/program.log" >&2; echo "the main window did not appear" >&2; exit 1; }
xdotool windowmove "$window" 40 40
sleep 1
shot docs/windows-idle.png
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Return
sleep 2.5
shot docs/windows-sweeping.png
xdotool key --clearmodifiers alt+space
sleep 1
xdotool key --clearmodifiers Up
sleep 0.5
shot docs/windows-system-menu.png
xdotool key --clearmodifiers Return
about=$(wait_window "About Quorvel") || { echo "the About box did not appear" >&2; exit 1; }
sleep 1
shot docs/windows-about.png
xdotool windowfocus --sync "$about"
xdotool key --clearmodifiers Escape
sleep 0.5
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Escape

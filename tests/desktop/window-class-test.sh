#!/usr/bin/env bash
# The desktop entry's StartupWMClass must be the class of the program's window, so that
# docks and task bars group the running window with its entry. Runs under
# scripts/xvfb-run-test.sh. The sound goes to a private sound server's null sink, which
# this script starts and ends.
# Usage: window-class-test.sh PATH/TO/quorvel PATH/TO/quorvel.desktop
set -u
program=$1
desktop=$2
for tool in xdotool xprop pulseaudio pactl; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d /tmp/quorvel-wmclass.XXXXXX)
pid=""
server=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

expected=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$expected" ] || fail "$desktop has no StartupWMClass"

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PULSE_STATE_PATH="$work/state"
export PULSE_SERVER="unix:$work/run/pulse/native" JACK_NO_START_SERVER=1
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$PULSE_STATE_PATH" && chmod 700 "$XDG_RUNTIME_DIR"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
  --load="module-native-protocol-unix auth-anonymous=1" \
  --load="module-null-sink sink_name=quorvel_wmclass rate=48000 channels=2" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 1 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || { cat "$work/server.log"; fail "the private sound server did not start"; }
"$program" >"$work/program.log" 2>&1 &
pid=$!

# The main window, by the program's process and its title (an ASCII one, which
# xdotool's name search matches).
window=$(timeout 15 xdotool search --sync --all --onlyvisible --pid "$pid" --name '^Quorvel$' 2>/dev/null | head -1)
[ -n "$window" ] || { cat "$work/program.log"; fail "the main window did not appear"; }

# WM_CLASS(STRING) = "instance", "class"
wm_class=$(xprop -id "$window" WM_CLASS)
echo "$wm_class"
class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' <<<"$wm_class")
[ -n "$class" ] || fail "the window has no WM_CLASS"
[ "$class" = "$expected" ] || fail "the window's class is \"$class\", the entry's StartupWMClass \"$expected\""
echo "PASS: the window's class is \"$class\", as StartupWMClass says"

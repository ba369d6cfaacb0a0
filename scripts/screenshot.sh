#!/usr/bin/env bash
# Takes screenshots of the main window during a sweep, one for each GTK font size, under
# a private Xvfb and a private PulseAudio daemon with a null sink, and writes them to
# OUTPUT_DIR/screenshot-<size>pt.png. Each size comes from a private GTK settings file;
# the program's start-up output is checked for GTK warnings.
# Usage: scripts/screenshot.sh [PATH/TO/quorvel] [OUTPUT_DIR]
set -u
cd "$(dirname "$0")/.."
program=${1:-build/app/quorvel}
outdir=${2:-docs}
font_face="DejaVu Sans"
sizes=(9 10 13)
[ -x "$program" ] || { echo "no program at $program: run scripts/build.sh first" >&2; exit 1; }

work=$(mktemp -d /tmp/quorvel-shot.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

display=$(( 100 + ($$ % 800) ))
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
  display=$((display + 1))
done
Xvfb ":${display}" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${display}" ] && break; sleep 0.05; done
export DISPLAY=":${display}" GDK_BACKEND=x11 NO_AT_BRIDGE=1 HOME="$work/home"
export XDG_RUNTIME_DIR="$work/run" PULSE_STATE_PATH="$work/state"
export PULSE_SERVER="unix:$work/run/pulse/native"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$PULSE_STATE_PATH" && chmod 700 "$XDG_RUNTIME_DIR"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
  --load="module-native-protocol-unix auth-anonymous=1" \
  --load="module-null-sink sink_name=quorvel_shot rate=48000 channels=2 norewinds=1" \
  >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
mkdir -p "$outdir"

status=0
for size in "${sizes[@]}"; do
  config="$work/config-$size"
  mkdir -p "$config/gtk-3.0"
  printf '[Settings]\ngtk-font-name=%s %s\n' "$font_face" "$size" > "$config/gtk-3.0/settings.ini"
  log="$work/quorvel-$size.log"
  XDG_CONFIG_HOME="$config" "$program" >"$log" 2>&1 &
  app=$!
  pids+=("$app")
  window=""
  for _ in $(seq 1 150); do
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "Quorvel" ] && window=$w
    done
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "the main window did not appear at $size points" >&2; exit 1; }
  xdotool windowfocus --sync "$window"
  xdotool key Return   # start the default sweep, so the display shows its values
  sleep 2.5
  output="$outdir/screenshot-${size}pt.png"
  import -window "$window" "$output" || exit 1
  xdotool key Escape
  for _ in $(seq 1 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if grep -E 'Gtk-(CRITICAL|WARNING)|GLib-GObject-CRITICAL' "$log" >&2; then
    echo "GTK warnings at $size points (above)" >&2
    status=1
  fi
  echo "wrote $output"
done
exit "$status"

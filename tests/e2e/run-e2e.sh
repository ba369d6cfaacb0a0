#!/usr/bin/env bash
# End-to-end test of the real program.
#  1. With a private Xvfb and a private PulseAudio daemon whose only sink is a null sink,
#     the program starts, Enter presses "Старт", and the sink's monitor, recorded
#     meanwhile, must hold the default sweep (1 -> 22000 Hz in 10 s, cyclic, 100 % sine).
#     Esc must then end the process within a second.
#  2. With no sound server, the program shows its one error box "Ошибка" and no main
#     window; the test answers the box and the program must exit.
# Usage: run-e2e.sh PATH/TO/quorvel PATH/TO/quorvel_e2e_check
# Everything it starts it ends by PID; every file lives in a private temporary folder.
# The Windows program runs the same way under Wine: QUORVEL_E2E_RUNNER names the
# program that starts it (scripts/windows/wine-run.sh), the Wine run's display is used
# (a fresh display per test breaks Wine's desktop), and the system menu's About entry
# is checked as well.
set -u
program=$1
checker=$2
runner=()
[ -n "${QUORVEL_E2E_RUNNER:-}" ] && runner=("$QUORVEL_E2E_RUNNER")
# Tenths of a second the program may take to end after Esc: Wine tears down more.
exit_tenths=10
[ "${#runner[@]}" -gt 0 ] && exit_tenths=50

for tool in Xvfb pulseaudio parecord pactl xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d /tmp/quorvel-e2e.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local limit=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

# Ends when the process $1 has gone, or fails after $2 tenths of a second.
wait_gone() {
  local pid=$1 tenths=$2
  for _ in $(seq 1 "$tenths"); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && return 1
  return 0
}

# Visible windows whose title is exactly $1. (xdotool's --name cannot match titles
# outside ASCII, which its getwindowname reads correctly.)
windows_titled() {
  local w
  for w in $(xdotool search --onlyvisible --class '.' 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && echo "$w"
  done
}

# Prints the first visible window titled $1 within $2 seconds; fails when none shows.
wait_window_titled() {
  local deadline=$((SECONDS + $2)) found
  while [ "$SECONDS" -lt "$deadline" ]; do
    found=$(windows_titled "$1" | head -1)
    if [ -n "$found" ]; then
      echo "$found"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# --- the private display -------------------------------------------------------------
if [ "${#runner[@]}" -eq 0 ]; then
  display=$(( 100 + ($$ % 800) ))
  while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
    display=$((display + 1))
  done
  Xvfb ":${display}" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  wait_for 10 test -e "/tmp/.X11-unix/X${display}" || fail "Xvfb did not start"
  export DISPLAY=":${display}" GDK_BACKEND=x11 NO_AT_BRIDGE=1
  export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  mkdir -p "$HOME"
else
  [ -n "${DISPLAY:-}" ] && [ -n "${WINEPREFIX:-}" ] || fail "run under scripts/windows-test.sh"
fi

# --- version data in the executable -----------------------------------------------------
# (The Windows program's version block is read by the Windows resource tests.)
if [ "${#runner[@]}" -eq 0 ] && command -v readelf >/dev/null; then
  readelf -p .quorvel.version "$program" | grep -q "FileVersion=1.0.0.1" ||
    fail "the executable carries no version data"
fi

# --- scenario 1: a sweep recorded from the null sink --------------------------------
export XDG_RUNTIME_DIR="$work/run" PULSE_STATE_PATH="$work/state" PULSE_RUNTIME_PATH="$work/run/pulse"
mkdir -p "$XDG_RUNTIME_DIR" "$PULSE_STATE_PATH"
chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER="unix:$work/run/pulse/native"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
  --load="module-native-protocol-unix auth-anonymous=1" \
  --load="module-null-sink sink_name=quorvel_e2e rate=48000 channels=2 norewinds=1" \
  >"$work/pulse.log" 2>&1 &
pids+=($!)
wait_for 10 pactl info || { cat "$work/pulse.log"; fail "PulseAudio did not start"; }
pactl set-default-sink quorvel_e2e

parecord --latency-msec=20 --device=quorvel_e2e.monitor --file-format=wav \
  --format=s16le --rate=48000 --channels=2 "$work/sweep.wav" 2>"$work/parecord.log" &
recorder=$!
pids+=("$recorder")

# Arguments the program does not know change nothing.
"${runner[@]}" "$program" --no-such-option stray-argument >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
window=$(wait_window_titled Quorvel 30)
[ -n "$window" ] || { cat "$work/program.log"; fail "the main window did not appear"; }
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Return
sleep 11.5
if [ "${#runner[@]}" -gt 0 ]; then
  # Alt+Space opens the system menu; Up from its top wraps to the last entry, which
  # must open the About box. Esc closes the box again.
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers alt+space
  sleep 0.5
  xdotool key --clearmodifiers Up Return
  about=$(wait_window_titled "About Quorvel" 10)
  [ -n "$about" ] || fail "the system menu's last entry did not open the About box"
  xdotool windowfocus --sync "$about"
  xdotool key --clearmodifiers Escape
  for _ in $(seq 1 50); do [ -z "$(windows_titled "About Quorvel")" ] && break; sleep 0.1; done
  [ -z "$(windows_titled "About Quorvel")" ] || fail "Esc did not close the About box"
  echo "the system menu's last entry opened the About box"
fi
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers Escape
start=$(date +%s.%N)
wait_gone "$program_pid" "$exit_tenths" || fail "the program was still running $exit_tenths tenths of a second after Esc"
end=$(date +%s.%N)
wait "$program_pid"
status=$?
echo "the program ended $(awk "BEGIN { printf \"%.2f\", $end - $start }") s after Esc, status $status"
[ "$status" -eq 0 ] || { cat "$work/program.log"; fail "exit status $status"; }
kill -INT "$recorder"
wait "$recorder" 2>/dev/null
# Under Wine the sound must also come without gaps (MME's bursts once left them).
gap_check=()
[ "${#runner[@]}" -gt 0 ] && gap_check=(--no-gaps)
"${runner[@]}" "$checker" "$work/sweep.wav" "${gap_check[@]}" || fail "the recording does not hold the default sweep"

# --- scenario 2: no sound server ---------------------------------------------------
export PULSE_SERVER="unix:$work/no-such-server/native"
export JACK_NO_START_SERVER=1
"${runner[@]}" "$program" >"$work/program-2.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
box=$(wait_window_titled Ошибка 30)
[ -n "$box" ] || { cat "$work/program-2.log"; fail "no error box appeared"; }
sleep 0.3
boxes=$(windows_titled Ошибка | wc -l)
[ "$boxes" -eq 1 ] || fail "$boxes error boxes instead of one"
if [ -n "$(windows_titled Quorvel)" ]; then
  fail "the main window showed although the engine did not open"
fi
xdotool windowfocus --sync "$box"
xdotool key --clearmodifiers Return
wait_gone "$program_pid" 30 || fail "the program did not exit after its error box"
wait "$program_pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after the error box"
echo "no server: one error box, then the program exited with status $status"
echo "PASS"

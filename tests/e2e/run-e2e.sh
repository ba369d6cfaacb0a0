#!/usr/bin/env bash
# End-to-end tests of the real program, with a private Xvfb and a private PulseAudio
# daemon whose only sink is a null sink; the sink's monitor is recorded and measured by
# quorvel_e2e_check (the default sweep: 1 -> 22000 Hz in 10 s, cyclic, 100 % sine).
#
# Usage: run-e2e.sh SCENARIO PATH/TO/quorvel PATH/TO/quorvel_e2e_check [SECONDS]
#   sweep    Enter presses "Старт"; the recording must hold the sweep; Esc must end the
#            process within a second. Then, with no sound server, the program shows its
#            one error box "Ошибка" and no main window, and exits once it is answered.
#   load     the sweep on two cores (0 and 1) that two CPU hogs keep busy: the track
#            must still follow the schedule, without jumps.
#   restart  the server is killed mid-sweep and started again: the caption says
#            "нет звука" while it is away, and the tone comes back by itself within 2 s.
#   sink     the same with the null sink unloaded and loaded again.
#   drift    a sweep of SECONDS (default 60): the lag must not move, nothing may drop out.
#   drift-load  the same on two loaded cores.
#   log      the user picks "Логарифмическое" and 200 -> 12000 Hz in 4 s: the recording
#            must follow f0 · (f1/f0)^(t/T), judged in relative terms, cycle after cycle.
#   bands    the user picks "По третям октавы", 900 -> 5100 Hz and 250 ms: the recording
#            must step through the exact third-octave mid-frequencies 1000 .. 5012 Hz.
#   serverload  (a benchmark, bench/device/measure-server-load.sh) the sweep plays for
#            SECONDS (default 60); prints the sound server's share of one core and its
#            context switches a second, all its processes and threads together.
#   latency  at each of QUORVEL_E2E_RATES (default 22050 44100 48000 96000) Hz in turn, a
#            sink at that rate, the program playing: the sink latency that the server
#            configured for it ("pactl list sinks") must be 4 ms or more.
# QUORVEL_E2E_SERVER=pulse|pipewire picks the sound server (below), QUORVEL_E2E_RATE the
# null sink's rate.
# Everything it starts it ends by PID; every file lives in a private temporary folder.
# The Windows program runs the sweep scenario the same way under Wine:
# QUORVEL_E2E_RUNNER names the program that starts it (scripts/windows/wine-run.sh), the
# Wine run's display is used (a fresh display per test breaks Wine's desktop), and the
# system menu's last entry must open the About box.
set -u

# A gap in the sound, and nothing else wrong, gives the scenario one more run: on a
# shared virtual machine the sound server itself now and then misses a quantum, which
# no stall shows. A gap in the second run fails it, and so does any other fault at once.
if [ -z "${QUORVEL_E2E_TRY:-}" ]; then
  QUORVEL_E2E_TRY=1 bash "$0" "$@"
  status=$?
  if [ "$status" -eq 3 ]; then
    echo "RETRY: the only fault was a gap in the sound; the scenario runs once more"
    QUORVEL_E2E_TRY=2 bash "$0" "$@"
    status=$?
  fi
  [ "$status" -eq 3 ] && status=1
  exit "$status"
fi

scenario=$1
program=$2
checker=$3
seconds=${4:-60}
runner=()
[ -n "${QUORVEL_E2E_RUNNER:-}" ] && runner=("$QUORVEL_E2E_RUNNER")
# The stall probe must run natively: under Wine its sleeps would measure Wine as well.
# A Windows checker is paired with the Linux build's checker in QUORVEL_E2E_PROBE where
# there is one (scripts/windows-test.sh finds it); without it no stall is known.
prober=$checker
if [ "${#runner[@]}" -gt 0 ]; then
  prober=${QUORVEL_E2E_PROBE:-}
  [ -n "$prober" ] && [ ! -x "$prober" ] && prober=""
  [ -n "$prober" ] || echo "no native stall probe (QUORVEL_E2E_PROBE): no stall of the machine will be known"
fi
# Tenths of a second the program may take to end after Esc: Wine tears down more.
exit_tenths=10
[ "${#runner[@]}" -gt 0 ] && exit_tenths=50

# The loaded scenarios run wholly on cores 0 and 1, the hogs included.
case "$scenario" in
  load|drift-load)
    if [ -z "${QUORVEL_E2E_PINNED:-}" ]; then
      command -v taskset >/dev/null || { echo "SKIP: taskset is not installed"; exit 77; }
      QUORVEL_E2E_PINNED=1 exec taskset -c 0,1 bash "$0" "$@"
    fi
    command -v stress-ng >/dev/null || { echo "SKIP: stress-ng is not installed"; exit 77; }
    ;;
esac

for tool in Xvfb parecord pactl xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d /tmp/quorvel-e2e.XXXXXX)
pids=()
own_prefix=""
cleanup() {
  if [ -n "$own_prefix" ]; then
    WINEPREFIX=$own_prefix wineserver -k 2>/dev/null   # the scenario's own server only
    WINEPREFIX=$own_prefix wineserver -w 2>/dev/null
  fi
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Ends the run as failed: with 3 when the only fault found was a gap in the sound.
gap_only=0
fail() {
  echo "FAIL: $*"
  [ "$gap_only" -eq 1 ] && exit 3
  exit 1
}

now() { date +%s.%N; }
seconds_between() { awk "BEGIN { printf \"%.3f\", $2 - $1 }"; }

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

# Waits up to $2 seconds until window $1 is titled $3.
wait_title() {
  local window=$1 limit=$2 title=$3
  local deadline
  deadline=$(awk "BEGIN { printf \"%.3f\", $(now) + $limit }")
  while awk "BEGIN { exit !($(now) < $deadline) }"; do
    [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$title" ] && return 0
    sleep 0.05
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
  [ -n "${DISPLAY:-}" ] && [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] || fail "run under scripts/windows-test.sh"
  # A copy of the run's prefix with a wineserver of its own, started by the program. The
  # run's shared server writes the whole registry out every 30 s once anything changed
  # it, and while it writes, every Wine thread that waits on an event waits for it, the
  # sound driver's too: 30 to 60 ms of silence on two cores, none of the program's doing.
  # A server that starts with the program writes first 30 s later, after the recording.
  # The files are linked, not copied, but the registry, which a server replaces whole.
  own_prefix="$work/prefix"
  cp -al "$WINEPREFIX" "$own_prefix" || fail "the Wine prefix could not be copied"
  for hive in "$WINEPREFIX"/*.reg; do
    rm -f "$own_prefix/$(basename "$hive")"
    cp -p "$hive" "$own_prefix/" || fail "the Wine registry could not be copied"
  done
  export WINEPREFIX="$own_prefix"
fi

# --- version data in the executable -----------------------------------------------------
# (The Windows program's version block is read by the Windows resource tests.)
if [ "$scenario" = sweep ] && [ "${#runner[@]}" -eq 0 ] && command -v readelf >/dev/null; then
  readelf -p .quorvel.version "$program" | grep -q "FileVersion=1.0.0.1" ||
    fail "the executable carries no version data"
fi

# --- the private sound server ------------------------------------------------------
# QUORVEL_E2E_SERVER picks it: "pulse" (the default), a PulseAudio daemon, or "pipewire",
# PipeWire with its session manager and its PulseAudio-compatible server on a D-Bus
# session of their own. Either way the program reaches it through $PULSE_SERVER and its
# only sink is a null sink at QUORVEL_E2E_RATE (default 48000) Hz.
server_kind=${QUORVEL_E2E_SERVER:-pulse}
sink_rate=${QUORVEL_E2E_RATE:-48000}
case "$server_kind" in
  pulse) server_tools=(pulseaudio) ;;
  pipewire)
    server_tools=(pipewire wireplumber pipewire-pulse dbus-daemon)
    [ "${#runner[@]}" -eq 0 ] || { echo "PipeWire serves the Linux program's tests only"; exit 2; }
    ;;
  *) echo "unknown sound server $server_kind"; exit 2 ;;
esac
for tool in "${server_tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
echo "sound server: $server_kind, null sink at $sink_rate Hz"
export XDG_RUNTIME_DIR="$work/run" PULSE_STATE_PATH="$work/state" PULSE_RUNTIME_PATH="$work/run/pulse"
mkdir -p "$XDG_RUNTIME_DIR" "$PULSE_STATE_PATH"
chmod 700 "$XDG_RUNTIME_DIR"
export PULSE_SERVER="unix:$work/run/pulse/native"
# The null sink's module and its arguments at rate $1.
use_sink_rate() {
  sink_rate=$1
  sink_module="module-null-sink sink_name=quorvel_e2e rate=$sink_rate channels=2"
  [ "$server_kind" = pulse ] && sink_module="$sink_module norewinds=1"
}
use_sink_rate "$sink_rate"

# The server's main thread passes each of its requests for sound on to the program; at
# its usual raised-but-normal priority a busy machine makes it late now and then, and the
# sink plays a gap that is none of the program's doing. Where the test may (as root), it
# joins the server's data threads in the real-time class.
lift_server() { chrt -r -p 5 "$1" >/dev/null 2>&1 || true; }

start_pulseaudio() {
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no \
    --load="module-native-protocol-unix auth-anonymous=1" --load="$sink_module" \
    >>"$work/pulse.log" 2>&1 &
  server=$!
  pids+=("$server")
  wait_for 10 pactl info || { cat "$work/pulse.log"; fail "PulseAudio did not start"; }
  lift_server "$server"
}

# PipeWire: the D-Bus session once, then whichever of the three is not running. Its graph
# runs at the sink's rate. $server is pipewire itself, the process that a lost server
# loses; wireplumber ends with it, while pipewire-pulse stays and serves again once
# pipewire is back. A new pipewire has no null sink: it is loaded each time.
pw_bus=""
pw_pulse=""
pw_manager=""
start_pipewire() {
  if [ -z "$pw_bus" ]; then
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/run/bus" >>"$work/dbus.log" 2>&1 &
    pw_bus=$!
    pids+=("$pw_bus")
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/bus"
    wait_for 10 test -S "$work/run/bus" || fail "the D-Bus session did not start"
  fi
  mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d"
  printf 'context.properties = {\n  default.clock.rate = %s\n  default.clock.allowed-rates = [ %s ]\n}\n' \
    "$sink_rate" "$sink_rate" >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/quorvel-e2e.conf"
  pipewire >>"$work/pipewire.log" 2>&1 &
  server=$!
  pids+=("$server")
  wait_for 10 test -S "$work/run/pipewire-0" || { cat "$work/pipewire.log"; fail "PipeWire did not start"; }
  lift_server "$server"
  if [ -z "$pw_manager" ] || ! kill -0 "$pw_manager" 2>/dev/null; then
    wireplumber >>"$work/wireplumber.log" 2>&1 &
    pw_manager=$!
    pids+=("$pw_manager")
  fi
  if [ -z "$pw_pulse" ] || ! kill -0 "$pw_pulse" 2>/dev/null; then
    pipewire-pulse >>"$work/pipewire-pulse.log" 2>&1 &
    pw_pulse=$!
    pids+=("$pw_pulse")
  fi
  wait_for 10 pactl info || { cat "$work/pipewire-pulse.log"; fail "PipeWire's PulseAudio server did not answer"; }
  lift_server "$pw_pulse"
  # shellcheck disable=SC2086
  pactl load-module $sink_module >/dev/null || fail "the null sink did not load on PipeWire"
  # Its placeholder sink ("auto_null") goes: the null sink must be the only one, as on
  # PulseAudio, or a lost sink moves the stream there instead of ending it.
  pactl unload-module module-always-sink 2>/dev/null
}

start_server() {
  if [ "$server_kind" = pipewire ]; then
    start_pipewire
  else
    start_pulseaudio
  fi
  pactl set-default-sink quorvel_e2e
  wait_for 10 sh -c 'pactl get-default-sink | grep -qx quorvel_e2e' || fail "the null sink is not the default sink"
}

# Ends the whole server (for the run without one): on PipeWire, all three of it.
stop_server() {
  local pid
  for pid in "$server" $pw_pulse $pw_manager; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
}

# Records the sink's monitor into $1; the recorder's PID goes to $recorder. Beside it the
# checker's stall probe notes in $1.stalls when the whole machine stalls, at real-time
# priority where it may, and $1.start holds the recorder's start in wall-clock seconds.
start_recorder() {
  recording=$1
  recording_steal=$(steal_ticks)
  recording_start=$(now)
  echo "$recording_start" >"$1.start"
  : >"$1.stalls"
  probe=""
  if [ -n "$prober" ]; then
    if chrt -f 20 true 2>/dev/null; then
      chrt -f 20 "$prober" probe "$1.stalls" &
    else
      "$prober" probe "$1.stalls" &
    fi
    probe=$!
    pids+=("$probe")
  fi
  parecord --latency-msec=20 --device=quorvel_e2e.monitor --file-format=wav \
    --format=s16le --rate=48000 --channels=2 "$1" 2>>"$work/parecord.log" &
  recorder=$!
  pids+=("$recorder")
}

# Ends the recorder $recorder (if still running) so that its file is complete, and sets
# $host_share: the percentage of processor time that the host of a virtual machine took
# from all processors while it recorded (0 on real hardware). The checker judges no
# dropout from 2 % on: such a host stalls the whole machine, the sound server with it.
stop_recorder() {
  kill -INT "$recorder" 2>/dev/null
  wait "$recorder" 2>/dev/null
  if [ -n "$probe" ]; then
    kill "$probe" 2>/dev/null
    wait "$probe" 2>/dev/null
  fi
  host_share=$(awk -v taken=$(( $(steal_ticks) - recording_steal )) -v tick="$(getconf CLK_TCK)" \
    -v s="$(seconds_between "$recording_start" "$(now)")" -v n="$(getconf _NPROCESSORS_ONLN)" \
    'BEGIN { printf "%.2f", (s > 0 ? 100 * taken / (tick * s * n) : 0) }')
  echo "the host took $host_share % of the processor time while the recording ran"
  echo "$host_share" >"$recording.share"
}

# Runs the checker in mode $1 on the recording $2, with what was measured beside it (the
# Windows checker runs under its runner and reads the same files).
check() {
  local status
  "${runner[@]}" "$checker" "$1" "$2" "$(cat "$2.share")" "$2.stalls" "$(cat "$2.start")"
  status=$?
  [ "$status" -eq 3 ] && gap_only=1
  return "$status"
}

# Starts the program and presses "Старт"; the main window goes to $window.
start_sweep() {
  # Arguments the program does not know change nothing.
  "${runner[@]}" "$program" --no-such-option stray-argument >"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  window=$(wait_window_titled Quorvel 30)
  [ -n "$window" ] || { cat "$work/program.log"; fail "the main window did not appear"; }
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers Return
  [ "${#runner[@]}" -gt 0 ] && lift_wine_sound
}

# Under Wine, where the test may (as root): the real-time class for the threads that
# Windows itself would run as audio threads, which Wine runs as ordinary ones. That is
# every thread of the program but the sweep's worker, which never sleeps (the one with
# the most processor time by now), and the scenario's wineserver, through which every
# wake-up of those threads passes. Only processes of the scenario's own prefix.
lift_wine_sound() {
  sleep 1
  local pid task busiest="" most=-1 ticks
  for pid in $(pgrep -x 'quorvel.exe|wineserver|wineserver64'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$own_prefix" || continue
    if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != quorvel.exe ]; then
      chrt -f -p 4 "$pid" >/dev/null 2>&1 || return 0
      continue
    fi
    for task in /proc/"$pid"/task/*; do
      ticks=$(awk '{ print $14 + $15 }' "$task/stat" 2>/dev/null) || continue
      [ "${ticks:-0}" -gt "$most" ] && { most=$ticks; busiest=${task##*/}; }
    done
    for task in /proc/"$pid"/task/*; do
      [ "${task##*/}" = "$busiest" ] || chrt -f -p 4 "${task##*/}" >/dev/null 2>&1 || return 0
    done
    echo "under Wine: every thread of the program but its worker runs in the real-time class"
  done
}

# Under Wine: Alt+Space opens the system menu; Up from its top wraps to the last entry,
# which must open the About box. Esc closes the box again.
check_system_menu() {
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers alt+space
  sleep 0.5
  xdotool key --clearmodifiers Up Return
  local about
  about=$(wait_window_titled "About Quorvel" 10)
  [ -n "$about" ] || fail "the system menu's last entry did not open the About box"
  xdotool windowfocus --sync "$about"
  xdotool key --clearmodifiers Escape
  for _ in $(seq 1 50); do [ -z "$(windows_titled "About Quorvel")" ] && break; sleep 0.1; done
  [ -z "$(windows_titled "About Quorvel")" ] || fail "Esc did not close the About box"
  echo "the system menu's last entry opened the About box"
}

# Esc must end the program within a second (Wine: five), with status 0.
end_program() {
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers Escape
  local start end status
  start=$(now)
  wait_gone "$program_pid" "$exit_tenths" || fail "the program was still running $exit_tenths tenths of a second after Esc"
  end=$(now)
  wait "$program_pid"
  status=$?
  echo "the program ended $(seconds_between "$start" "$end") s after Esc, status $status"
  [ "$status" -eq 0 ] || { cat "$work/program.log"; fail "exit status $status"; }
}

# Clock ticks that the host of a virtual machine took from all processors so far.
steal_ticks() { awk '$1 == "cpu" { print $9 }' /proc/stat; }

# Two CPU hogs on the test's two cores, for the loaded scenarios.
start_hogs() {
  stress-ng --cpu 2 --timeout "$1" --quiet &
  pids+=($!)
  sleep 0.5
}

# The sound goes away by `$1` (a function) and comes back by `$2`: the caption tells of
# it meanwhile, and the tone must be back within 2 s of the server's return.
lose_and_regain() {
  local take=$1 give=$2 back grown onset returned
  start_server
  start_recorder "$work/before.wav"
  start_sweep
  sleep 2
  "$take"
  stop_recorder
  wait_title "$window" 2 "Quorvel — нет звука" ||
    fail "the caption was \"$(xdotool getwindowname "$window")\" instead of telling that no sound gets through"
  echo "the caption says \"$(xdotool getwindowname "$window")\" while the sound is gone"
  sleep 1.5
  wait_title "$window" 0.1 "Quorvel — нет звука" || fail "the notice went away although the sound had not come back"
  "$give"
  back=$(now)
  start_recorder "$work/after.wav"
  until [ "$(stat -c %s "$work/after.wav" 2>/dev/null || echo 0)" -gt 2000 ]; do sleep 0.01; done
  grown=$(now)
  wait_title "$window" 3 "Quorvel" || fail "the caption still says \"$(xdotool getwindowname "$window")\""
  echo "the caption is \"Quorvel\" again $(seconds_between "$back" "$(now)") s or less after the server's return"
  # Long enough to reach the next cycle's start, wherever in its cycle the sweep came back.
  sleep 6.5
  end_program
  stop_recorder
  check resume "$work/before.wav" || fail "the sweep before the loss does not hold"
  local out
  out=$(check resume "$work/after.wav")
  local status=$?
  echo "$out"
  [ "$status" -eq 3 ] && gap_only=1
  [ "$status" -eq 0 ] || fail "the sweep after the return does not hold"
  onset=$(echo "$out" | sed -n 's/^recording .* tone from \([0-9.]*\) s .*/\1/p')
  # The recording's time 0 lies before the moment its file was seen growing, so this
  # bounds the time from the server's return to the first sound from above.
  returned=$(awk "BEGIN { printf \"%.3f\", $grown - $back + $onset }")
  echo "the tone came back within $returned s of the server's return"
  awk "BEGIN { exit !($returned <= 2.0) }" || fail "the tone took $returned s to come back (at most 2 s)"
}

kill_server() {
  kill -KILL "$server"
  wait "$server" 2>/dev/null
  # PipeWire's session manager ends with its server: the next one starts with the next.
  if [ -n "$pw_manager" ]; then
    wait_gone "$pw_manager" 50 || fail "wireplumber outlived pipewire by 5 s"
  fi
}
restart_server() { start_server; }

unload_sink() {
  sink_id=$(pactl list short modules | awk '$2 == "module-null-sink" { print $1 }')
  [ -n "$sink_id" ] || fail "no null sink module to unload"
  pactl unload-module "$sink_id" || fail "the null sink did not unload"
}
reload_sink() {
  # shellcheck disable=SC2086
  pactl load-module $sink_module >/dev/null || fail "the null sink did not load again"
  pactl set-default-sink quorvel_e2e
}

# --- the dialog set by a user, for the scenarios of the other modes ---------------------
# The controls' places in dialog units; the window is 332 x 334 of them, the dialog's
# own client area (no window manager draws a frame on this display).
du_move() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --sync $((X + $1 * WIDTH / 332)) $((Y + $2 * HEIGHT / 334))
}
# Picks item $1 of "Изменение частоты" (from its first item, where it opens): the wheel
# over a drop-down list moves its selection one item a notch.
pick_mode() {
  du_move 143 97
  local n
  for n in $(seq 1 "$1"); do xdotool click 5; sleep 0.1; done
}
# Clicks into the field at dialog units ($1, $2) and types $3 over its text.
type_into() {
  du_move "$1" "$2"
  xdotool click 1
  sleep 0.1
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$3"
}
# Starts the program, sets the mode $1 and the fields after it ("x y text" each), and
# presses Enter in the last field, which starts the sweep.
start_sweep_set() {
  local mode=$1
  shift
  "${runner[@]}" "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  window=$(wait_window_titled Quorvel 30)
  [ -n "$window" ] || { cat "$work/program.log"; fail "the main window did not appear"; }
  xdotool windowfocus --sync "$window"
  pick_mode "$mode"
  local field
  for field in "$@"; do
    # shellcheck disable=SC2086
    type_into $field
  done
  xdotool key --clearmodifiers Return
}

case "$scenario" in
  log)
    start_server
    start_recorder "$work/log.wav"
    start_sweep_set 3 "143 117 200" "143 133 12000" "143 151 4"
    sleep 9.5
    end_program
    stop_recorder
    check log "$work/log.wav" || fail "the recording does not hold the logarithmic sweep"
    ;;
  bands)
    start_server
    start_recorder "$work/bands.wav"
    start_sweep_set 4 "143 117 900" "143 133 5100" "111 259 250"
    sleep 6.5
    end_program
    stop_recorder
    check bands "$work/bands.wav" || fail "the recording does not step through the third-octave bands"
    ;;
esac
case "$scenario" in
  log|bands) ;;
  sweep|load)
    start_server
    [ "$scenario" = load ] && start_hogs 30
    start_recorder "$work/sweep.wav"
    start_sweep
    sleep 11.5
    [ "${#runner[@]}" -gt 0 ] && check_system_menu
    end_program
    stop_recorder
    check sweep "$work/sweep.wav" || fail "the recording does not hold the default sweep"
    ;;
  drift|drift-load)
    start_server
    [ "$scenario" = drift-load ] && start_hogs $((seconds + 30))
    start_recorder "$work/sweep.wav"
    start_sweep
    sleep "$seconds"
    end_program
    stop_recorder
    check drift "$work/sweep.wav" || fail "the long sweep drifted or dropped out"
    ;;
  serverload)
    start_server
    start_sweep
    sleep 2
    server_pids="$server $pw_pulse $pw_manager"
    # Clock ticks of all threads, and context switches of every thread, of the server.
    server_ticks() { local p; for p in $server_pids; do awk '{ print $14 + $15 }' "/proc/$p/stat"; done | awk '{ t += $1 } END { print t }'; }
    server_switches() {
      local p
      for p in $server_pids; do cat /proc/"$p"/task/*/status 2>/dev/null; done |
        awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n }'
    }
    t0=$(now); ticks0=$(server_ticks); switches0=$(server_switches)
    sleep "$seconds"
    t1=$(now); ticks1=$(server_ticks); switches1=$(server_switches)
    end_program
    awk -v kind="$server_kind" -v rate="$sink_rate" -v s="$(seconds_between "$t0" "$t1")" \
      -v ticks=$((ticks1 - ticks0)) -v tick="$(getconf CLK_TCK)" -v sw=$((switches1 - switches0)) \
      'BEGIN { printf "server %s rate %d: cpu %.2f %% of one core, %.0f context switches/s over %.1f s\n", kind, rate, 100 * ticks / tick / s, sw / s, s }'
    ;;
  latency)
    for rate in ${QUORVEL_E2E_RATES:-22050 44100 48000 96000}; do
      use_sink_rate "$rate"
      start_server
      # A sweep to 5000 Hz, which every rate tried can play: the default one's 22000 Hz
      # lies above half of 22050 Hz, and "Старт" refuses it there.
      start_sweep_set 0 "143 133 5000"
      sleep 1
      configured=$(pactl list sinks | awk '
        $1 == "Name:" { ours = ($2 == "quorvel_e2e") }
        ours && $1 == "Latency:" { for (i = 1; i < NF; ++i) if ($i == "configured") print $(i + 1) }')
      end_program
      stop_server
      [ -n "$configured" ] || fail "no configured latency for the null sink at $rate Hz"
      echo "sink at $rate Hz: configured latency $configured us"
      [ "$configured" -ge 4000 ] || fail "the server set the sink's latency to $configured us at $rate Hz (at least 4000)"
    done
    ;;
  restart) lose_and_regain kill_server restart_server ;;
  sink) lose_and_regain unload_sink reload_sink ;;
  *) echo "unknown scenario $scenario"; exit 2 ;;
esac

if [ "$scenario" = sweep ]; then
  # --- no sound server ---------------------------------------------------------------
  stop_server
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
fi
echo "PASS"

# Sourced by the Windows test and screenshot scripts: a private session for Windows
# programs under Wine. Starts one Xvfb display, a private PulseAudio daemon with a null
# sink (quorvel_wine) that Wine's sound driver reaches, and a fresh Wine prefix with one
# persistent wineserver; exports DISPLAY, PULSE_SERVER, WINEPREFIX and the rest, and ends
# everything it started at the sourcing script's exit (by process id, and the prefix's
# own server).
work=$(mktemp -d /tmp/quorvel-wine.XXXXXX)
pids=()
cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null   # this prefix's server and programs only
    wineserver -w 2>/dev/null
  fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

display=$(( 100 + ($$ % 800) ))
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
  display=$((display + 1))
done
Xvfb ":${display}" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${display}" ] && break; sleep 0.05; done

export DISPLAY=":${display}" HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
export PULSE_STATE_PATH="$work/pulse-state" PULSE_RUNTIME_PATH="$work/run/pulse"
export PULSE_SERVER="unix:$work/run/pulse/native"
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
# No desktop menus, no .NET or browser engine offers while the prefix is made.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR/pulse" "$PULSE_STATE_PATH" && chmod 700 "$XDG_RUNTIME_DIR"

pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --system=no \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$work/run/pulse/native" \
  --load="module-null-sink sink_name=quorvel_wine rate=48000 channels=2" \
  --load="module-always-sink" >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || { echo "the private PulseAudio daemon did not start" >&2; cat "$work/pulse.log" >&2; exit 1; }

started=$(date +%s)
# The prefix is made, and set up, under a server of its own, which writes it all out as
# it ends; only then does one persistent server start for the whole run (ended by the
# clean-up). A persistent server from before the prefix existed leaves its services
# hanging, and every program then waits 10 s for them at start and again at exit.
wineboot -i >/dev/null 2>&1
cat > "$work/settings.reg" <<'REG'
Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"="pulse"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
wine regedit /S "$(winepath -w "$work/settings.reg" 2>/dev/null)" >/dev/null 2>&1
wineserver -w
wineserver -p
# The first program under the new server starts Wine's services and waits for them: this
# one, so that no test's listing or first case pays for it.
wine cmd /c exit >/dev/null 2>&1
echo "Wine prefix ready in $(( $(date +%s) - started )) s"

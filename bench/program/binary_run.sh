#!/usr/bin/env bash
# One run of the built program through one sound server, printed as
# "figure NAME VALUE" lines: its own calibration on the real clock (100 s),
# then keys by XTEST into its window, the sink's monitor recorded.
#
#   binary_run.sh BUILD SERVER WHO NOTES LOADED_NOTES OUT
#
# SERVER: pulseaudio, pipewire (its PulseAudio service), pipewire-native
# (PipeWire with the service out of the program's reach),
# pipewire-native-QUANTUM (the same asking QUANTUM frames through
# PIPEWIRE_LATENCY, or "none"), sdl (SDL's own
# PulseAudio driver), sdl-alsa (SDL's ALSA driver, whose default device
# ALSA's plugin takes to the PulseAudio server), floor (the floor client on PulseAudio), floor-pipewire
# (the same on PipeWire's service), floor-pipewire-QUANTUM, floor-native-QUANTUM
# (the floor client of PipeWire's own, a pw_stream; "none" asks no
# quantum; the service still runs for the recorder). WHO: root, user
# (a normal user, no RLIMIT_RTPRIO, no system bus) or user-rtkit (the same
# with rtkit-daemon on a system bus of its own). OUT: a folder for each
# part's note list. Runs side by side with others: the part that measures
# waits its turn on the lock file BENCH_TURN_LOCK, if set. Servers as they
# ship unless PULSE_LIB_TUNED=1.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "$1" && pwd) server=$2 who=$3 notes=$4 loaded=$5 out=$6
. "$root/tests/support/tmux_lib.sh"
. "$root/tests/support/x11_lib.sh"
. "$root/tests/support/pulse_lib.sh"
. "$root/tests/support/busy_lib.sh"
. "$root/tests/support/rtkit_lib.sh"
work=$(mktemp -d)
chmod 755 "$work"
mkdir -p "$out"
tmux_start 80 25 "bash"
remove_work() { rm -rf "$work"; }
exit_trap_first remove_work
x11_start 800x600 || exit 1
kind=pulseaudio
case $server in pipewire* | floor-pipewire* | floor-native*) kind=pipewire ;; esac
pulse_start "$kind" || exit 1

# What the program is started with.
launch=(env)
case $server in
  sdl) launch+=(SDL_AUDIODRIVER=pulseaudio) ;;
  sdl-alsa) launch+=(SDL_AUDIODRIVER=alsa) ;;
  pipewire-native*)
    launch+=(PULSE_SERVER="unix:$work/no-such-server" PIPEWIRE_RUNTIME_DIR="$PULSE_LIB_DIR/runtime/pipewire"
      XDG_RUNTIME_DIR="$PULSE_LIB_DIR/runtime/pipewire")
    # Another quantum than the speaker's own, as a user's PIPEWIRE_LATENCY
    # asks it; empty asks none.
    case $server in
      pipewire-native-none) launch+=(PIPEWIRE_LATENCY=) ;;
      pipewire-native-*) launch+=(PIPEWIRE_LATENCY="${server#pipewire-native-}/48000") ;;
    esac
    ;;
esac
if [ "$who" != root ]; then
  user=zodaruv-bench
  id "$user" >/dev/null 2>&1 || useradd --no-create-home --shell /usr/sbin/nologin "$user" || exit 1
  # The servers' sockets and the display reachable by that user.
  chmod -R a+rwX "$PULSE_LIB_DIR"
  mkdir -p "$work/home" && chown "$user" "$work/home"
  launch=(runuser -u "$user" -- "${launch[@]}" HOME="$work/home")
  if [ "$who" = user-rtkit ]; then
    rtkit_start "$user" || exit 1
    launch+=(DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS")
  else
    launch+=(DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus")
  fi
fi

case $server in
  floor-native-*)
    "${launch[@]}" "$build/pipewire_floor_client" "${server#floor-native-}" </dev/null >/dev/null 2>"$work/err" &
    echo $! >"$work/pid"
    name=floor note_ms=200
    ;;
  floor*)
    quantum=64
    if [ "${server#floor-pipewire-}" != "$server" ]; then
      quantum=${server#floor-pipewire-}
      # The recorder asks the graph what the client under test asks.
      export MONITOR_QUANTUM=$quantum
      [ "$quantum" = none ] && MONITOR_QUANTUM=
    fi
    "${launch[@]}" "$build/floor_client" "$quantum" </dev/null >/dev/null 2>"$work/err" &
    echo $! >"$work/pid"
    name=floor note_ms=200
    ;;
  *)
    : >"$work/pid" && : >"$work/err" && chmod 666 "$work/pid" "$work/err"
    {
      echo "cd '$work' || exit 1"
      for var in DISPLAY PIPEWIRE_RUNTIME_DIR ${!PULSE_*}; do printf 'export %s=%q\n' "$var" "${!var}"; done
      printf '%q ' "${launch[@]}" sh -c 'echo $$ >pid; exec "$0" 2>>err' "$build/zodaruv"
      echo
    } >"$work/run.sh"
    tmux_keys "exec bash '$work/run.sh'" Enter
    tmux_wait_for "koef" 200 || exit 1
    coef=$(tmux_capture | sed -n "s/.*koef\. on your PC = *\([0-9.]*\).*/\1/p")
    # The report rounds the coefficient to three decimals: the wait it
    # stands for is one of the waits of the coefficients that round so.
    note_ms=$(awk -v c="$coef" 'BEGIN { a = int((c - 0.0005) * 200); b = int((c + 0.0005) * 200)
      print (a == b ? a : a "," b) }')
    echo "figure coefficient $coef"
    name=Zodaruv
    ;;
esac

# The measuring, one run at a time.
[ -n "${BENCH_TURN_LOCK:-}" ] && exec 8>>"$BENCH_TURN_LOCK" && flock 8
echo "figure load_at_start $(cut -d' ' -f1 /proc/loadavg)"
[ "$name" = Zodaruv ] && tmux_keys Space
window=$(x11_wait_window "$name" 20) || exit 1
sleep 1
pid=$(cat "$work/pid")
# part PREFIX NOTES PERIOD_MS: one set of notes, its figures as PREFIX_NAME.
part() {
  local samples=""
  [ "$1" = quiet ] && samples=$out/note.raw
  NOTE_SAMPLES_FILE=$samples "$build/key_to_sink_figures" "$window" "$2" "$3" "$note_ms" "$out/$1.notes" |
    sed "s/^/figure $1_/"
}
part quiet "$notes" 300
# Each note more than a second after the last sound: the stream at rest.
part rested 10 1500
# Time on a processor of all its threads, in ns, and how many times they
# were put on one: the kernel's own counts, not clock ticks of 10 ms.
on_cpu() { cat "/proc/$pid/task/"*/schedstat 2>/dev/null | awk '{ ns += $1; runs += $3 } END { printf "%.0f %.0f\n", ns, runs }'; }
idle_s=20
read -r ns_before runs_before < <(on_cpu)
sleep "$idle_s"
read -r ns_after runs_after < <(on_cpu)
echo "figure idle_cpu_percent $(awk -v a="$ns_before" -v b="$ns_after" -v s="$idle_s" \
  'BEGIN { printf "%.4f", (b - a) / (s * 1e9) * 100 }')"
echo "figure idle_cpu_ns $((ns_after - ns_before))"
echo "figure idle_seconds $idle_s"
echo "figure idle_wakeups_per_second $(awk -v a="$runs_before" -v b="$runs_after" -v s="$idle_s" \
  'BEGIN { printf "%.1f", (b - a) / s }')"
busy_start
part load "$loaded" 300
busy_stop
# Each scheduling class among its threads, with the real-time priority.
echo "figure scheduling $(ps -L -o cls=,rtprio= -p "$pid" | awk '{ print $1 ($2 == "-" ? "" : $2) }' | sort -u | paste -sd/ -)"
kill "$pid" 2>/dev/null

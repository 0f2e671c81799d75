#!/usr/bin/env bash
# Starting never waits on sound: whatever the sound server's socket does,
# the calibration's first countdown line comes 10.0 to 10.5 s after the
# program starts, on the real clock, and nothing reaches the console; nor
# does ending wait on it: Ctrl+C ends the program when that wait is over.
# Usage: sound_start_e2e.sh ZODARUV HUNG_SOCKET SCENARIO [SDL_DRIVER]
#   absent         no server at all
#   refusing       PulseAudio's and PipeWire's sockets refuse connections
#   hung           PulseAudio's socket accepts and never answers
#   hung_pipewire  no PulseAudio; PipeWire's socket accepts and never answers
#   frozen         a real PulseAudio daemon, stopped (SIGSTOP)
# SDL_DRIVER: set as SDL_AUDIODRIVER, as a user may, so that only SDL's
# driver of that name plays.
set -uo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../support/check_lib.sh"
zodaruv=$(realpath "$1")
hung_socket=$(realpath "$2")
scenario=$3 sdl_driver=${4:-}
check_name="sound_start_e2e $scenario${sdl_driver:+ SDL_AUDIODRIVER=$sdl_driver}"
source "$here/../support/tmux_lib.sh"
source "$here/../support/exit_trap_lib.sh"
work=$(mktemp -d)
mkdir -p "$work/runtime/pipewire"
pulse_socket=$work/runtime/native pipewire_socket=$work/runtime/pipewire/pipewire-0
server_pids=()

tmux_start 80 25 "sh -c 'cd \"$work\" && while [ ! -f go ]; do sleep 0.02; done; . ./go; date +%s.%N > start;
  trap : INT; \"$zodaruv\" 2> err.txt; echo \$? > rc'"
stop_servers() {
  local pid
  for pid in "${server_pids[@]}"; do kill -CONT "$pid" 2>/dev/null; kill -KILL "$pid" 2>/dev/null; done
  remove_work
}
exit_trap_first stop_servers

case $scenario in
  absent) ;;
  refusing)
    "$hung_socket" "$pulse_socket" refusing || exit 1
    "$hung_socket" "$pipewire_socket" refusing || exit 1
    ;;
  hung)
    "$hung_socket" "$pulse_socket" &
    server_pids+=($!)
    ;;
  hung_pipewire)
    "$hung_socket" "$pipewire_socket" &
    server_pids+=($!)
    ;;
  frozen)
    mkdir -p "$work/home"
    HOME=$work/home pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
      -L "module-null-sink sink_name=speaker rate=48000 channels=1 format=float32le" \
      -L "module-native-protocol-unix socket=$pulse_socket auth-anonymous=1" >"$work/pulse.log" 2>&1 </dev/null &
    server_pids+=($!)
    for _ in $(seq 200); do
      PULSE_SERVER=unix:$pulse_socket pactl info >/dev/null 2>&1 && break
      sleep 0.05
    done
    kill -STOP "${server_pids[0]}"
    ;;
  *) echo "no such scenario: $scenario" >&2; exit 2 ;;
esac
for _ in $(seq 100); do [ "$scenario" = absent ] || [ "$scenario" = frozen ] || [ -S "$pulse_socket" ] ||
  [ -S "$pipewire_socket" ] && break; sleep 0.02; done

cat >"$work/go" <<GO
unset DISPLAY WAYLAND_DISPLAY SDL_AUDIODRIVER PIPEWIRE_REMOTE
export PULSE_SERVER=unix:$pulse_socket PULSE_RUNTIME_PATH=$work/runtime PIPEWIRE_RUNTIME_DIR=$work/runtime/pipewire
export XDG_RUNTIME_DIR=$work/runtime
${sdl_driver:+export SDL_AUDIODRIVER=$sdl_driver}
GO
tmux_wait_for "wait...10" 30 || give_up
seen=$(date +%s.%N)
start=$(cat "$work/start")
elapsed=$(awk -v a="$start" -v b="$seen" 'BEGIN { printf "%.3f", b - a }')
echo "first countdown line seen $elapsed s after the start"
awk -v e="$elapsed" 'BEGIN { exit !(e >= 10.0 && e <= 10.5) }' ||
  fail "the first countdown line came $elapsed s after the start, not 10.0 to 10.5 s"
tmux_keys C-c
# The break is taken when the wait under way is over, 20 s after the start;
# a loaded machine may add a little to the ending. The status comes from the
# shell that waited for the program (the break reaches it too, and it goes
# on): tmux, under load, left its pane's ended process unreaped for seconds.
since_start() { awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }'; }
until [ -s "$work/rc" ] || awk -v e="$(since_start)" 'BEGIN { exit !(e > 25) }'; do sleep 0.05; done
[ -s "$work/rc" ] || fail "still running $(since_start) s after the start, 15 s after Ctrl+C"
status=$(cat "$work/rc" 2>/dev/null)
[ "${status:-0}" -gt 128 ] && [ "$status" -ne 255 ] && status="$status (ended by signal $((status - 128)))"
expect_eq "exit status after Ctrl+C" "$status" 255
[ ! -s "$work/err.txt" ] || fail "standard error: $(head -c 300 "$work/err.txt")"
finish

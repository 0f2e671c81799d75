#!/usr/bin/env bash
# Prints the graphics screen's figures on a private Xvfb: InitGraph to the
# first presented frame, a key press to its blanked box, CPU while waiting
# for a key, peak memory; then CPU of the whole program at its piano screen,
# per thread, over 30 s after one note, and its peak memory after 15 notes. The calibration before it is sped up 50
# times by libfaketime, which also shortens every sleep of SDL's own
# polling threads 50 times; --real-clock runs it on the real clock instead
# (100 s more) for the true whole-program CPU figure. --program-only leaves
# out graph_figures. The program gets this script's sound settings
# (PULSE_SERVER and the rest, SDL_AUDIODRIVER); with PULSE_SERVER set the
# script says whether the program became a client of that server. Beside the
# prose, "figure NAME VALUE" lines for scripts.
# Usage: bench/graph/figures.sh [BUILD_DIR [--real-clock] [--program-only]]   (default: build)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
shift
real_clock="" program_only=""
for arg in "$@"; do
  case $arg in
    --real-clock) real_clock=$arg ;;
    --program-only) program_only=$arg ;;
    *) echo "unknown option: $arg" >&2; exit 2 ;;
  esac
done
cmake --build "$build" --target zodaruv graph_figures >/dev/null || exit 1
. "$here/../../tests/support/tmux_lib.sh"
. "$here/../../tests/support/x11_lib.sh"

tmux_start 80 25 "sleep 600"
x11_start 1280x1024 || exit 1
if [ -z "$program_only" ]; then
  echo "== graph_figures (window, library; X server: Xvfb $DISPLAY)"
  "$build/graph_figures" </dev/null
  echo
fi

echo "== the whole program ($build/zodaruv) at its piano screen"
# libfaketime preloaded directly, so that the pane's process is the program.
faketime_lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n 1)
speed_up="LD_PRELOAD=$faketime_lib FAKETIME='+0 x50'"
[ "$real_clock" = --real-clock ] && speed_up="" && echo "(real clock: the calibration takes 100 s)"
sound=""
for var in PULSE_SERVER PULSE_RUNTIME_PATH PULSE_STATE_PATH PULSE_COOKIE PULSE_SINK PULSE_CLIENTCONFIG \
  SDL_AUDIODRIVER SDL_DISKAUDIOFILE; do
  [ -n "${!var+set}" ] && sound+="$var=$(printf %q "${!var}") "
done
echo "(sound: ${sound:-as the machine has it})"
tmux_cmd respawn-pane -k -t e2e "cd /tmp && DISPLAY=$DISPLAY $sound$speed_up exec $(printf %q "$build/zodaruv")"
pid=$(tmux_format '#{pane_pid}')
tmux_wait_for "koef" 130 || exit 1
tmux_keys x
window=$(x11_wait_window Zodaruv 10) || exit 1
# One note first: the piano waits between notes, the speaker silent again.
sleep 1
x11_keys a
sleep 2
hz=$(getconf CLK_TCK)
# 30 s, so that one clock tick is 0.03 % of a core.
span=30
# Clock ticks of each thread: "name ticks" per line, and the whole process.
thread_ticks() { for t in /proc/"$pid"/task/*; do echo "$(basename "$t") $(cat "$t/comm") $(awk '{print $14 + $15}' "$t/stat")"; done; }
before=$(thread_ticks)
p0=$(awk '{print $14 + $15}' "/proc/$pid/stat")
sleep "$span"
p1=$(awk '{print $14 + $15}' "/proc/$pid/stat")
idle=$(awk -v d=$((p1 - p0)) -v hz="$hz" -v s="$span" 'BEGIN{printf "%.3f", 100 * d / hz / s}')
echo "CPU while the piano waits for a key: $idle % of a core over $span s; by thread:"
echo "figure program_idle_cpu_percent $idle"
echo "figure program_idle_cpu_ticks $((p1 - p0))"
echo "figure program_idle_seconds $span"
echo "figure clock_ticks_per_second $hz"
if [ -n "${PULSE_SERVER:-}" ]; then
  if pactl list clients 2>/dev/null | grep -q "application.process.id = \"$pid\""; then on=yes; else on=no; fi
  echo "a client of the sound server at $PULSE_SERVER: $on"
  echo "figure program_on_sound_server $on"
fi
join <(echo "$before" | sort) <(thread_ticks | sort) |
  awk -v hz="$hz" -v s="$span" '{printf "  thread %-8s %-16s %.3f %%\n", $1, $2, 100 * ($5 - $3) / hz / s}'

for key in a s d f g h j k l q w e r t y; do x11_keys "$key"; done
sleep 1
grep -q zodaruv "/proc/$pid/cmdline" || echo "(not the program's process: $(tr '\0' ' ' <"/proc/$pid/cmdline"))"
grep -E 'VmHWM' "/proc/$pid/status" |
  awk '{printf "peak resident memory after 15 notes: %.1f MB\nfigure program_peak_rss_mb %.1f\n", $2 / 1024, $2 / 1024}'
x11_keys Escape
sleep 0.5

#!/usr/bin/env bash
# starved_loop.sh BUILD [RUNS [STOP_MS...]]: how often a note is cut when a
# loaded machine starves the sound server's main loop, which passes the
# speaker's writes on and is not real-time, while the server's real-time
# thread plays on from what the stream holds there. For each server and
# each stop (30 45 60 80 100 ms unless given), RUNS players (10) of four
# notes each, the server's main thread stopped once (thread_stop) at a
# random moment among the notes. Prints a table: runs with a note cut,
# split or of the wrong length. A stop over a key press makes that note
# late by design, and it may then run into the next: those count too.
# Needs root (to stop another process's thread). Figures only.
set -uo pipefail
build=$(cd "$1" && pwd)
runs=${2:-10}
shift $(($# > 1 ? 2 : 1))
stops=("$@")
[ ${#stops[@]} -gt 0 ] || stops=(30 45 60 80 100)
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/support/pulse_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "| server | main thread stopped | runs with a note not whole (of $runs) |"
echo "| --- | --- | --- |"
for server in pulseaudio pipewire; do
  pulse_start "$server" || { echo "| $server | - | no server |"; continue; }
  main=$(pulse_speaker_pid)
  for stop in "${stops[@]}"; do
    hit=0
    for _ in $(seq "$runs"); do
      pulse_record "$work/out.raw" || break
      env -u SDL_AUDIODRIVER "$build/tone_player" 440 494 523 587 >/dev/null 2>&1 </dev/null &
      player=$!
      # The notes start about 0.4 s after the player, and last a second.
      "$build/thread_stop" "$main" "$stop" $((400 + RANDOM % 900)) >/dev/null 2>&1
      wait "$player"
      sleep 0.2
      pulse_stop_recording
      "$build/audio_analyse" "$work/out.raw" 48000 f32 >"$work/tones.txt"
      awk '$2 < 9599 || $2 > 9601 { bad = 1 } END { exit !(bad || NR != 4) }' "$work/tones.txt" && hit=$((hit + 1))
    done
    echo "| $server | $stop ms | $hit |"
  done
  pulse_cleanup
done

#!/usr/bin/env bash
# audio_starved_e2e.sh TONE_PLAYER AUDIO_ANALYSE THREAD_STOP pulseaudio|pipewire|pipewire-native
# A loaded machine starves a sound server's main loop, which is not
# real-time, while the server's real-time thread plays on from what the
# stream holds there. Here the main thread of the server the speaker
# talks to (PulseAudio's, PipeWire's service's, PipeWire's own where no
# service is between) is stopped for 80 ms from 40 ms into each note, the
# rest of the server running: every note must still come out whole, at its
# pitch and length. Each stop is timed, so one that did not happen fails.
set -uo pipefail
player=$1 analyse=$2 thread_stop=$3 server=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/check_lib.sh"
check_name="audio_starved_e2e $server"
. "$here/../support/pulse_lib.sh"
work=$(mktemp -d)
trap 'remove_work' EXIT
pulse_start "$server" || give_up
main=$(pulse_speaker_pid)
"$thread_stop" "$main" 1 >/dev/null 2>"$work/probe.log"
case $? in
  0) ;;
  77) echo "SKIP: may not stop another process's thread: $(cat "$work/probe.log")"; exit 77 ;;
  *) fail "the server's main thread could not be stopped: $(cat "$work/probe.log")"; finish ;;
esac

stop_ms=80
printf '#!/bin/sh\nexec "%s" %s %s 40 >>"%s"\n' "$thread_stop" "$main" "$stop_ms" "$work/stopped" >"$work/stop"
chmod +x "$work/stop"
frequencies=(440 494 523 587 659 698 784 880)
pulse_record "$work/out.raw" || give_up
env -u SDL_AUDIODRIVER "$player" --each-note "$work/stop" "${frequencies[@]}" >"$work/played.txt" \
  2>"$work/player.log" </dev/null || fail "the player failed: $(head -c 300 "$work/player.log")"
pulse_stop_recording
awk -v want="${#frequencies[@]}" -v least="$stop_ms" '$1 >= least { n++ } END { exit n != want }' "$work/stopped" ||
  fail "the server's main thread was not stopped $stop_ms ms in each note: $(tr '\n' ' ' <"$work/stopped")"
"$analyse" "$work/out.raw" 48000 f32 >"$work/tones.txt"
paste -d' ' "$work/played.txt" "$work/tones.txt" |
  awk -v want="${#frequencies[@]}" -f "$here/../support/played_tones.awk" ||
  fail "notes did not come out whole while the server's main loop was stopped"
finish

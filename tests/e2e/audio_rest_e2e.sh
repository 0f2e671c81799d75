#!/usr/bin/env bash
# audio_rest_e2e.sh TONE_PLAYER AUDIO_ANALYSE pulseaudio|pipewire|pipewire-native
# While the speaker rests, PipeWire's graph runs at the quantum the other
# clients ask for, as before the speaker came: its stream's request goes
# with its rest. A client of the test's own asks for a long quantum (2048
# frames); PipeWire's profiler tells the graph's quantum before the speaker
# plays, while it plays a note and a second after, when it rests.
# Then, on every server, notes each after a rest, recorded: the note that
# wakes a resting stream comes out whole, at its pitch and length.
set -uo pipefail
player=$1 analyse=$2 server=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/check_lib.sh"
check_name="audio_rest_e2e $server"
. "$here/../support/pulse_lib.sh"
work=$(mktemp -d)
trap 'remove_work' EXIT
pulse_start "$server" || give_up

rested_notes() {
  local frequencies=(440 494 523)
  pulse_record "$work/rested.raw" || give_up
  env -u SDL_AUDIODRIVER "$player" --gap 1.2 "${frequencies[@]}" >"$work/played.txt" 2>"$work/player.log" </dev/null ||
    fail "the player failed: $(head -c 300 "$work/player.log")"
  pulse_stop_recording
  "$analyse" "$work/rested.raw" 48000 f32 >"$work/tones.txt"
  paste -d' ' "$work/played.txt" "$work/tones.txt" |
    awk -v want="${#frequencies[@]}" -f "$here/../support/played_tones.awk" ||
    fail "notes after a rest did not come out as played"
}
if [ "$server" = pulseaudio ]; then
  rested_notes
  finish
fi

pw-record --target "$PULSE_LIB_SINK" -P stream.capture.sink=true --latency 2048 --format f32 --rate 48000 \
  --channels 1 - >/dev/null 2>"$work/recorder.log" </dev/null &
recorder=$!
stop_recorder() { kill "$recorder" 2>/dev/null; wait "$recorder" 2>/dev/null; }
exit_trap_first stop_recorder

# quantum_us smallest|last: the graph's quantum in microseconds, from a
# second of the profiler's cycles (its fourth column).
quantum_us() {
  timeout 1.5 pw-profiler -o "$work/profile.log" >/dev/null 2>&1
  awk -v which="$1" 'NF >= 4 { if (least == "" || $4 < least) least = $4; q = $4 }
    END { print (which == "smallest" ? least : q) + 0 }' "$work/profile.log"
}
sleep 0.5
before=$(quantum_us last)
env -u SDL_AUDIODRIVER "$player" --rest 5 440 >/dev/null 2>"$work/player.log" </dev/null &
player_pid=$!
sleep 0.3
playing=$(quantum_us smallest)
sleep 1.5
resting=$(quantum_us last)
wait "$player_pid" || fail "the player failed: $(head -c 300 "$work/player.log")"
echo "the graph's quantum: ${before} us before, ${playing} us playing, ${resting} us resting"
awk -v q="$before" 'BEGIN { exit !(q > 42000 && q < 43000) }' || fail "before the speaker, not the other client's 2048 frames"
awk -v q="$playing" 'BEGIN { exit !(q > 0 && q < 5400) }' || fail "while the speaker plays, not 256 frames or fewer"
expect_eq "the graph's quantum while the speaker rests" "$resting" "$before"
# With the other client's long quantum still asked while the speaker rests.
rested_notes
finish

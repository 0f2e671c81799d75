#!/usr/bin/env bash
# audio_server_e2e.sh TONE_PLAYER AUDIO_ANALYSE [pulseaudio|pipewire|pipewire-native [LATENCY_MS]]
# The real speaker plays key-map frequencies through a sound server of the
# test's own (a PulseAudio daemon, PipeWire's service for PulseAudio
# clients, or PipeWire itself), into a null sink whose monitor is recorded.
# Each tone must come out whole, at the timer's pitch (within 0.2%) and
# within one sample of the time the player measured, with nothing on the
# console. A stretch of silence inside a note (the server found the stream
# empty, or its graph missed a cycle) shows as a tone cut in two and fails
# the count: one run, played once. With LATENCY_MS the client library is
# made to ask for that much latency, as a user's setting or a server that
# cannot run small buffers would: the speaker must play the same. PipeWire
# runs with the quanta it ships with.
# Every core is kept busy meanwhile, as on a loaded desktop.
set -euo pipefail
player=$1 analyse=$2 server=${3:-pulseaudio} latency_ms=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/check_lib.sh"
check_name="audio_server_e2e $server${latency_ms:+ $latency_ms ms}"
. "$here/../support/pulse_lib.sh"
. "$here/../support/busy_lib.sh"
work=$(mktemp -d)
trap 'remove_work' EXIT
pulse_start "$server"

frequencies=(19 83 147 211 275 339 403 467 531 595 650 25 35 45 55 65 75 85 95 105 115
             150 160 170 180 190 200 210 220 230 240 250 260)
pulse_record "$work/out.raw"
busy_start
env -u SDL_AUDIODRIVER ${latency_ms:+PULSE_LATENCY_MSEC=$latency_ms} "$player" --stalls "$work/stalls" \
  "${frequencies[@]}" >"$work/played.txt" 2>"$work/stderr.txt" </dev/null
busy_stop
pulse_stop_recording
[ ! -s "$work/stderr.txt" ] || fail "the speaker wrote to stderr: $(head -c 300 "$work/stderr.txt")"
"$analyse" "$work/out.raw" 48000 f32 >"$work/tones.txt"
paste -d' ' "$work/played.txt" "$work/tones.txt" |
  awk -v want="${#frequencies[@]}" -f "$here/../support/played_tones.awk" >"$work/report" ||
  fail "the tones did not come out as played"
cat "$work/report"
read -r empties late <"$work/stalls"
echo "the server found the stream empty $empties times and $late changes came late"
finish

#!/usr/bin/env bash
# audio_server_e2e.sh TONE_PLAYER AUDIO_ANALYSE [pulseaudio|pipewire [LATENCY_MS]]
# The real speaker plays key-map frequencies through a sound server of the
# test's own (a PulseAudio daemon, or PipeWire's service for PulseAudio
# clients), into a null sink; the sink's monitor is recorded. Each tone
# must come out whole, at the timer's pitch (within 0.2%) and within one
# sample of the time the player measured, with nothing on the console. A
# stretch of silence inside a note (the server found the stream empty) shows
# as a tone cut in two and fails the count. With LATENCY_MS the client
# library is made to ask for that much latency, as a user's setting or a
# server that cannot run small buffers would: the speaker must play the same.
# PipeWire runs with the quanta it ships with; the speaker's stream must ask
# its graph for a small one.
# Every core is kept busy meanwhile, as on a loaded desktop.
# This virtual machine can stall a thread for several milliseconds however
# it is scheduled (an idle virtual processor has taken up to 6 ms to take
# the interrupt that wakes the server's thread or ours, seen in the
# scheduler's trace; a busy one can lose its real processor to the host for
# 10 ms). The stream's buffer is deep enough for that, but a change that
# reaches the speaker's thread after its place sounds late, and a late stop
# makes its note long. So a run whose notes came out wrong while the server
# reported finding the stream empty, or the speaker reported a change late,
# is played again, up to three runs in all; wrong notes in a run with
# neither fail at once.
# Under PipeWire, at the small quantum the speaker asks for, this machine
# also misses a cycle of the graph now and then: a quantum of silence in a
# note, with no empty or late change for the speaker to see. So there a run
# in which more tones came out than were played (a note split by silence)
# is played again as well, up to five runs in all: under the test command's
# load two runs in a row have come out split.
# How often it happens is the benchmark's figure, not this test's.
set -euo pipefail
player=$1 analyse=$2 server=${3:-pulseaudio} latency_ms=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/check_lib.sh"
. "$here/../support/pulse_lib.sh"
. "$here/../support/busy_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pulse_start "$server"

frequencies=(19 83 147 211 275 339 403 467 531 595 650 25 35 45 55 65 75 85 95 105 115
             150 160 170 180 190 200 210 220 230 240 250 260)
runs=3
[ "$server" = pipewire ] && runs=5
for run in $(seq "$runs"); do
  pulse_record "$work/out.raw"
  busy_start
  env -u SDL_AUDIODRIVER ${latency_ms:+PULSE_LATENCY_MSEC=$latency_ms} "$player" --stalls "$work/stalls" \
    "${frequencies[@]}" >"$work/played.txt" 2>"$work/stderr.txt" </dev/null &
  player_pid=$!
  if [ "$server" = pipewire ]; then
    # PipeWire's service gives a client its own smallest quantum (256
    # frames as it ships) unless the client asks for a smaller one.
    quantum=
    while [ -z "$quantum" ] && kill -0 "$player_pid" 2>/dev/null; do
      quantum=$(pactl list sink-inputs 2>/dev/null | awk -F'"' '/node.latency = / { print $2; exit }')
      sleep 0.05
    done
    if [ "$quantum" != 64/48000 ]; then
      fail "the speaker's stream at PipeWire runs at a quantum of '${quantum:-(not seen)}', not 64/48000"
      finish
    fi
  fi
  wait "$player_pid"
  busy_stop
  pulse_stop_recording
  [ ! -s "$work/stderr.txt" ] || { fail "the speaker wrote to stderr: $(cat "$work/stderr.txt")"; finish; }
  "$analyse" "$work/out.raw" 48000 f32 >"$work/tones.txt"
  if paste -d' ' "$work/played.txt" "$work/tones.txt" |
    awk -v want="${#frequencies[@]}" -f "$here/../support/played_tones.awk" >"$work/report"; then
    cat "$work/report"
    finish
  fi
  read -r empties late <"$work/stalls"
  split=0
  if [ "$server" = pipewire ] && [ "$(wc -l <"$work/tones.txt")" -gt "${#frequencies[@]}" ]; then
    split=1
  fi
  if [ $((empties + late + split)) -eq 0 ] || [ "$run" -eq "$runs" ]; then
    cat "$work/report"
    echo "(the server found the stream empty $empties times and $late changes came late in this run)"
    give_up
  fi
  echo "run $run: the server found the stream empty $empties times, $late changes came late," \
    "and notes came out wrong$([ "$split" = 1 ] && echo ", some split by silence"); playing again"
  grep -B1 -m 2 FAIL "$work/report"
done

#!/usr/bin/env bash
# audio_disk_e2e.sh TONE_PLAYER AUDIO_ANALYSE
# The real speaker plays every key-map frequency under SDL's disk driver; the
# recording must hold each tone at the timer's pitch (within 0.2%), about
# 200 ms long and within one sample of the time the player measured, with
# nothing written to the console.
set -euo pipefail
player=$1 analyse=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../support/check_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

frequencies=(19 83 147 211 275 339 403 467 531 595 650 25 35 45 55 65 75 85 95 105 115
             150 160 170 180 190 200 210 220 230 240 250 260)
# 256 frames at 48 kHz are 5.33 ms; the disk driver sleeps whole milliseconds
# between buffers, so 6 makes it run a little slow, like a device whose clock
# lags, rather than ahead of real time.
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIODELAY=6 \
  "$player" "${frequencies[@]}" >"$work/played.txt" 2>"$work/stderr.txt" </dev/null
[ ! -s "$work/stderr.txt" ] || { fail "the speaker wrote to stderr: $(cat "$work/stderr.txt")"; finish; }
"$analyse" "$work/out.raw" 48000 f32 >"$work/tones.txt"

paste -d' ' "$work/played.txt" "$work/tones.txt" |
  awk -v want="${#frequencies[@]}" -v min_ms=195 -v max_ms=215 -f "$here/../support/played_tones.awk"
recorded=$(wc -l <"$work/tones.txt")
[ "$recorded" -eq "${#frequencies[@]}" ] || fail "$recorded tones recorded for ${#frequencies[@]} played"
finish

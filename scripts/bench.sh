#!/usr/bin/env bash
# Every figure the project measures, in one run: builds in release mode into
# build-bench/, prints the figures of each part (terminal and calibration,
# graphics screen, speaker, whole piano) as they come, then one table of the
# speaker through a private PulseAudio daemon with a null sink whose monitor
# is recorded, beside the naive way measured in the same run. Figures only,
# nothing is judged. About ten minutes.
# Usage: scripts/bench.sh [BUILD_DIR]   (default: build-bench)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build "$build" -j 8 >/dev/null || exit 1
build=$(cd "$build" && pwd)
work=$(mktemp -d)
loaders=()
stop_load() { [ ${#loaders[@]} -gt 0 ] && kill "${loaders[@]}" 2>/dev/null; wait "${loaders[@]}" 2>/dev/null; loaders=(); }
trap 'stop_load; rm -rf "$work"' EXIT

echo "# machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
echo "# date: $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "## Terminal console and calibration"
"$root/bench/terminal/figures.sh" "$build"
echo
echo "## Graphics screen"
"$root/bench/graph/figures.sh" "$build"
echo
echo "## Speaker (synthesis, scheduler, SDL's disk driver)"
(cd "$work" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/disk.raw" "$build/audio_figures")
echo
echo "## The whole piano"
"$root/bench/program/figures.sh" "$build"
echo

. "$root/tests/support/pulse_lib.sh"
pulse_start || exit 1

# figures NAME -- COMMAND...: runs it, keeps its "key value" lines as NAME.key
figures() {
  local name=$1; shift 2
  "$@" </dev/null 2>/dev/null | while read -r key value; do echo "$name.$key $value"; done >>"$work/figures"
}
: >"$work/figures"
figures ours -- "$build/server_figures" speaker 100 200 100
figures sdl256 -- env SDL_AUDIODRIVER=pulseaudio "$build/server_figures" speaker 100 200 100
figures naive -- "$build/server_figures" naive 100 200 100
figures idle_ours -- "$build/server_figures" idle 10
figures idle_sdl256 -- env SDL_AUDIODRIVER=pulseaudio "$build/server_figures" idle 10
figures idle_disk -- env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/idle.raw" "$build/server_figures" idle 10
for _ in $(seq "$(nproc)"); do (while :; do :; done) & loaders+=($!); done
figures load_ours -- "$build/server_figures" speaker 1000 60 30
figures load_sdl256 -- env SDL_AUDIODRIVER=pulseaudio "$build/server_figures" speaker 300 60 30
stop_load

get() { awk -v k="$1" '$1 == k { print $2; found = 1 } END { if (!found) print "-" }' "$work/figures"; }
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || a + 0 == 0) print "-"; else printf "%.1fx\n", b / a }'
}
row() { printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4"; }
echo "## Speaker through PulseAudio $(pulseaudio --version | awk '{print $2}') (null sink, 48 kHz, monitor recorded)"
echo
row figure "this speaker" "naive way" ratio
row "---" "---" "---" "---"
for k in min median max deviation; do
  a=$(get ours.key_to_sound_${k}_ms) b=$(get naive.key_to_sound_${k}_ms)
  row "change to sound at the sink, $k (ms, 100 notes)" "$a" "$b (SDL's default buffer, switched at its start)" "$(ratio "$a" "$b")"
done
for k in min median max deviation; do
  a=$(get ours.key_to_sound_${k}_ms) b=$(get sdl256.key_to_sound_${k}_ms)
  row "the same, $k (ms)" "$a" "$b (the scheduler on SDL's driver, 256 frames)" "$(ratio "$a" "$b")"
done
a=$(get ours.notes_cut_or_wrong_per_1000) b=$(get sdl256.notes_cut_or_wrong_per_1000)
row "notes cut by silence or of wrong length, per 1,000, idle machine" "$a" "$b (SDL's driver, 256 frames)" "-"
a=$(get load_ours.notes_cut_or_wrong_per_1000) b=$(get load_sdl256.notes_cut_or_wrong_per_1000)
row "the same, every core loaded ($(get load_ours.notes) / $(get load_sdl256.notes) notes)" "$a" "$b (SDL's driver, 256 frames)" "-"
for k in median deviation; do
  row "change to sound under load, $k (ms)" "$(get load_ours.key_to_sound_${k}_ms)" "$(get load_sdl256.key_to_sound_${k}_ms) (SDL's driver, 256 frames)" "-"
done
row "note length, worst error beyond the stamps around its two changes (samples)" "$(get ours.note_length_worst_error_samples) idle, $(get load_ours.note_length_worst_error_samples) loaded" "-" "-"
row "notes whose stamps lie more than a sample apart, every core loaded" "$(get load_ours.notes_stamped_wider_than_a_sample) of $(get load_ours.notes)" "-" "-"
a=$(get idle_ours.idle_cpu_percent) b=$(get idle_sdl256.idle_cpu_percent)
row "whole process idle, speaker silent (% of a core)" "$a" "$b (SDL's driver, 256 frames)" "$(ratio "$a" "$b")"
row "the same on SDL's disk driver (% of a core)" "$(get idle_disk.idle_cpu_percent)" "-" "-"

#!/usr/bin/env bash
# Every figure the project measures, in one run, and one table of them at
# the end, beside the naive way measured in the same run where there is one.
# Builds in release mode into build-bench/, starts a private Xvfb and a
# private PulseAudio daemon (null sink, 48 kHz mono, its monitor recorded),
# runs each part and prints its own lines as they come; each part also
# prints "figure NAME VALUE" (or bare "NAME VALUE") lines, which are
# gathered for the table. Figures only, nothing is judged. About 15 minutes.
# Usage: scripts/bench.sh [BUILD_DIR]   (default: build-bench)
# BENCH_PARTS=program runs only the built program's part (its table and
# pictures); BENCH_NOTES and BENCH_LOADED_NOTES set that part's counts
# (100 and 1,000 notes), BENCH_PATHS the paths it measures ("SERVER:WHO
# ...", all of them unless set). BENCH_KEEP=DIR keeps each path's note
# lists there, for a look at a note the table counts cut.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build "$build" -j 8 >/dev/null || exit 1
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap '[ -n "${BENCH_KEEP:-}" ] && [ -d "$work/runs" ] && mkdir -p "$BENCH_KEEP" && cp -r "$work/runs/." "$BENCH_KEEP"; rm -rf "$work"' EXIT
. "$root/tests/support/busy_lib.sh"
. "$root/tests/support/x11_lib.sh"
. "$root/tests/support/pulse_lib.sh"
x11_start 1280x1024 || exit 1
pulse_start || exit 1
# disk NAME COMMAND...: COMMAND (a function too) on SDL's disk driver, into a file of its own.
disk() (
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/disk.$1.raw"
  shift
  "$@"
)
: >"$work/figures"

# part NAME -- COMMAND...: runs it and shows what it prints; its "figure KEY
# VALUE" lines are kept as NAME.KEY. raw NAME -- COMMAND...: the same for a
# program that prints only "KEY VALUE" lines (shown, too).
keep() {
  local name=$1 prefix=$2 line key value
  while IFS= read -r line; do
    if [ -z "$prefix" ] || [ "${line#"$prefix"}" != "$line" ]; then
      read -r key value _ <<<"${line#"$prefix"}"
      [ -n "$value" ] && echo "$name.$key $value" >>"$work/figures"
    fi
    [ -n "$prefix" ] && [ "${line#"$prefix"}" != "$line" ] || echo "$line"
  done
}
run() {
  local name=$1 prefix=$2
  shift 3
  "$@" </dev/null 2>>"$work/stderr.$name" | keep "$name" "$prefix"
  local status=${PIPESTATUS[0]}
  [ "$status" -eq 0 ] || { echo "($name ended with status $status:"; tail -n 5 "$work/stderr.$name"; echo ")"; }
}
part() { run "$1" "figure " "${@:2}"; }
raw() {
  echo "== $1: ${*:3}"
  run "$1" "" "${@:2}" | sed 's/^/   /'
}
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

echo "# machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
echo "# $(. /etc/os-release && echo "$PRETTY_NAME"), PulseAudio $(pulseaudio --version | awk '{print $2}'), SDL $(pkg-config --modversion sdl2)"
echo "# date: $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(loadavg)"
echo "load_at_start $(loadavg | cut -d' ' -f1)" | keep run ""
echo

parts=${BENCH_PARTS:-all}
if [ "$parts" = all ]; then
echo "## Terminal console and calibration (real clock, sound server running), with the whole program's idle CPU"
echo "## at its piano screen through the sound server and on SDL's disk driver measured alongside"
# The calibrations take 100 s each on the real clock: the three run at once,
# the whole-program ones started after the start-time figure was taken.
part term -- "$build/terminal_figures" "$build/zodaruv" &
together=($!)
sleep 2
part prog_server -- "$root/bench/graph/figures.sh" "$build" --real-clock --program-only >"$work/prog_server.out" &
together+=($!)
disk prog part prog_disk -- "$root/bench/graph/figures.sh" "$build" --real-clock --program-only \
  >"$work/prog_disk.out" &
together+=($!)
wait "${together[@]}"
echo
echo "## The whole program at its piano screen, sound server"
cat "$work/prog_server.out"
echo
echo "## The same, SDL's disk driver"
cat "$work/prog_disk.out"
echo
echo "## Start to the cleared screen, ten starts each"
part starts_server -- "$build/terminal_figures" "$build/zodaruv" starts 10
disk starts part starts_disk -- "$build/terminal_figures" "$build/zodaruv" starts 10
echo
echo "## Graphics screen (window and library, Xvfb)"
part graph -- "$build/graph_figures"
echo
echo "## Speaker (synthesis, scheduler, SDL's disk driver)"
(cd "$work" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/disk.speaker.raw" part speaker -- "$build/audio_figures")
echo
echo "## The whole piano (SDL's disk driver)"
part program -- "$root/bench/program/figures.sh" "$build"
echo

# The speaker and the whole piano through a sound server: NAME names the
# run's figures. Called with the PulseAudio daemon started above.
server_figures() {
  local n=$1
  raw "${n}_set" -- "$build/server_figures" speaker 100 200 100
  # Each note half a second after the stream went to rest (a second after
  # the last sound): the speaker's wake-up from rest in every note.
  raw "${n}_rested" -- "$build/server_figures" speaker 20 200 1500
  raw "${n}_sdl256" -- env SDL_AUDIODRIVER=pulseaudio "$build/server_figures" speaker 100 200 100
  raw "${n}_naive" -- "$build/server_figures" naive 100 200 100
  raw "${n}_idle" -- "$build/server_figures" idle 10
  raw "${n}_idle_sdl256" -- env SDL_AUDIODRIVER=pulseaudio "$build/server_figures" idle 10
  raw "${n}_idle_naive" -- "$build/server_figures" naive_idle 10
  raw "${n}_piano" -- "$build/piano_sound_figures" ours 100 0.5 300
  raw "${n}_piano_naive" -- "$build/piano_sound_figures" naive 100 0.5 300
  # The speaker alone again, under the scheduler's trace: how late the
  # server's threads and ours ran once woken, beside the empties.
  raw "${n}_wake" -- "$root/bench/audio/wake_delays.sh" "${PULSE_LIB_PIDS[@]}" -- \
    "$build/server_figures" speaker 100 200 100
  echo "${n}_load_at_start $(loadavg | cut -d' ' -f1)" | keep run ""
  busy_start
  raw "${n}_load_set" -- "$build/server_figures" speaker 1000 60 30
  raw "${n}_load_sdl256" -- env SDL_AUDIODRIVER=pulseaudio "$build/server_figures" speaker 300 60 30
  raw "${n}_load_piano" -- "$build/piano_sound_figures" ours 1000 0.25 100
  busy_stop
}
echo "## Through PulseAudio (null sink, 48 kHz, monitor recorded)"
server_figures pulse
echo
# PipeWire's service for PulseAudio clients, in place of the daemon: with
# the quanta it ships with for a real machine, and the speaker alone once
# more with the graph held at 1024 frames, as PipeWire ships for a virtual
# machine (a server that runs large buffers only).
pulse_cleanup
if pulse_start pipewire; then
  echo "## Through PipeWire $(pipewire --version | awk '/Linked with/ {print $4}') (quanta as shipped)"
  server_figures pw
  pulse_cleanup
fi
if pulse_start pipewire 1024; then
  raw pw1024_set -- "$build/server_figures" speaker 100 200 100
  pulse_cleanup
fi
echo
echo "## A starved main loop at the server: its main thread stopped once among four notes, the rest of it running"
raw starved -- "$root/bench/audio/starved_loop.sh" "$build"
echo
pulse_start || exit 1

echo "## The whole piano on SDL's disk driver, notes judged in the written file"
raw disk_piano -- disk piano "$build/piano_sound_figures" disk 100 0.5 300 "$work/disk.piano.raw"
raw disk_idle -- disk idle "$build/server_figures" idle 10
echo "disk_load_at_start $(loadavg | cut -d' ' -f1)" | keep run ""
busy_start
raw disk_load_piano -- disk load "$build/piano_sound_figures" disk 1000 0.25 100 "$work/disk.load.raw"
busy_stop
echo
fi

# ---- The built program, keys into its window ------------------------
# Every path the program has, each in a run of its own (its own Xvfb and
# server, the program on the real clock as a user starts it), as root and
# as a normal user; the floor client in the same run. The calibrations run
# side by side, the measuring one run at a time.
program_paths=(floor:root floor-pipewire-none:root
  pulseaudio:root pulseaudio:user-rtkit pulseaudio:user
  pipewire:root pipewire:user-rtkit pipewire:user
  pipewire-native:root pipewire-native:user-rtkit pipewire-native:user
  sdl:root sdl:user sdl-alsa:root floor-pipewire-64:root floor-pipewire-128:root floor-pipewire-256:root
  floor-native-256:root)
# BENCH_PATHS="SERVER:WHO ..." measures those instead: the native quantum's
# other rows, floor-native-64, -128 and -none and pipewire-native-64, -128
# and -none, are measured only so (bench/README.md says how).
[ -n "${BENCH_PATHS:-}" ] && read -r -a program_paths <<<"$BENCH_PATHS"
program_runs() {
  local path server who name runs=()
  mkdir -p "$work/runs"
  echo "## The built program through every server (keys by XTEST into its window; servers as they ship)"
  for path in "${program_paths[@]}"; do
    server=${path%%:*} who=${path#*:}
    name=b_${server//-/_}_${who//-/_}
    BENCH_TURN_LOCK=$work/runs/turn.lock part "$name" -- "$root/bench/program/binary_run.sh" "$build" "$server" \
      "$who" "${BENCH_NOTES:-100}" "${BENCH_LOADED_NOTES:-1000}" "$work/runs/$server-$who" \
      >"$work/runs/$server-$who.out" &
    runs+=($!)
    sleep 1
  done
  wait "${runs[@]}"
  for path in "${program_paths[@]}"; do
    echo "### ${path%%:*} as ${path#*:}"
    cat "$work/runs/${path%%:*}-${path#*:}.out"
  done
  # The naive buffer beside it, in the measuring process (SDL's default
  # buffer, a plain square switched at its start), for the picture too.
  raw naive_piano -- env NOTES_FILE="$work/runs/naive.latencies" "$build/piano_sound_figures" naive 100 1 300
}
program_runs
echo

# ---- The table -------------------------------------------------------
get() { awk -v k="$1" '$1 == k { v = $2; found = 1 } END { print found ? v : "-" }' "$work/figures"; }
# ratio A B: how many times B is A ("-" where either is missing or 0).
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (a == "-" || b == "-" || a + 0 == 0 || b + 0 == 0) { print "-"; exit }
    r = b / a; if (r < 0) r = -r
    printf (r >= 100 ? "%.0fx\n" : r >= 10 ? "%.1fx\n" : r >= 0.1 ? "%.2fx\n" : "%.2gx\n"), r }'
}
# db_below A B: how far A lies below B, in dB and as a ratio of amplitudes.
db_below() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (a == "-" || b == "-") { print "-"; exit }
    printf "%.1f dB lower (%.3gx)\n", b - a, 10 ^ ((b - a) / 20) }'
}
row() { printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4"; }
# compare LABEL KEY_OURS KEY_NAIVE NOTE: a row with the ratio.
compare() {
  local a b
  a=$(get "$2") b=$(get "$3")
  row "$1" "$a" "$b${4:+ ($4)}" "$(ratio "$a" "$b")"
}
single() { row "$1" "$(get "$2")" - -; }

# server_rows NAME LABEL: the rows of one sound server's run.
server_rows() {
  local n=$1 s=$2 k
  for k in min median max deviation; do
    compare "key press (XTEST) to the note's first sample at $s's sink, whole piano, $k (ms, $(get ${n}_piano.notes) notes)" \
      ${n}_piano.key_to_sound_${k}_ms ${n}_piano_naive.key_to_sound_${k}_ms "SDL's default buffer, switched at its start"
  done
  for k in min median max deviation; do
    compare "key press to sound at the sink, every core loaded, $k (ms, $(get ${n}_load_piano.notes) notes)" \
      ${n}_load_piano.key_to_sound_${k}_ms - ""
  done
  single "notes cut by silence or of the wrong length per 1,000, whole piano, machine as it was" ${n}_piano.notes_cut_or_wrong_per_1000
  row "the same, every core loaded ($(get ${n}_load_piano.notes) notes)" \
    "$(get ${n}_load_piano.notes_cut_or_wrong_per_1000) (cut: $(get ${n}_load_piano.notes_cut), wrong length: $(get ${n}_load_piano.notes_wrong_length))" - -
  row "note length, worst beyond the stamps around its two changes, whole piano (samples)" \
    "$(get ${n}_piano.note_length_worst_error_samples) idle, $(get ${n}_load_piano.note_length_worst_error_samples) loaded" - -
  single "key press (XTEST) to ToneOn, median (ms)" ${n}_piano.key_to_tone_on_median_ms
  for k in min median max deviation; do
    compare "the speaker alone: Set to sound at the sink, $k (ms, 100 notes)" ${n}_set.key_to_sound_${k}_ms \
      ${n}_naive.key_to_sound_${k}_ms "SDL's default buffer, switched at its start"
  done
  for k in median deviation; do
    compare "the same, $k, against SDL's own PulseAudio driver (ms)" ${n}_set.key_to_sound_${k}_ms \
      ${n}_sdl256.key_to_sound_${k}_ms "SDL's driver, 256 frames, scheduled"
  done
  row "the speaker alone, each note after the stream rested: Set to sound at the sink, min / median / max / deviation (ms, $(get ${n}_rested.notes) notes)" \
    "$(get ${n}_rested.key_to_sound_min_ms) / $(get ${n}_rested.key_to_sound_median_ms) / $(get ${n}_rested.key_to_sound_max_ms) / $(get ${n}_rested.key_to_sound_deviation_ms); cut or wrong per 1,000: $(get ${n}_rested.notes_cut_or_wrong_per_1000)" - -
  for k in median deviation; do
    compare "the speaker alone, every core loaded, $k (ms, $(get ${n}_load_set.notes) / $(get ${n}_load_sdl256.notes) notes)" \
      ${n}_load_set.key_to_sound_${k}_ms ${n}_load_sdl256.key_to_sound_${k}_ms "SDL's driver, 256 frames"
  done
  compare "the speaker alone: notes cut or of the wrong length per 1,000, machine as it was" \
    ${n}_set.notes_cut_or_wrong_per_1000 ${n}_sdl256.notes_cut_or_wrong_per_1000 "SDL's driver, 256 frames"
  compare "the same, every core loaded" ${n}_load_set.notes_cut_or_wrong_per_1000 \
    ${n}_load_sdl256.notes_cut_or_wrong_per_1000 "SDL's driver, 256 frames"
  row "the same run: changes that reached the speaker's thread after their place / times the server found the stream empty ($(get ${n}_load_set.notes) notes)" \
    "$(get ${n}_load_set.changes_late) / $(get ${n}_load_set.server_ran_empty)" - -
  row "the speaker alone again, under the scheduler's trace: empties / notes cut or wrong per 1,000" \
    "$(get ${n}_wake.server_ran_empty) / $(get ${n}_wake.notes_cut_or_wrong_per_1000)" - -
  row "the same: wake-ups of the server's and the speaker's threads that ran more than 1 / 2 ms late, of all, and the latest (ms)" \
    "$(get ${n}_wake.wakes_later_than_1ms) / $(get ${n}_wake.wakes_later_than_2ms) of $(get ${n}_wake.wakes), latest $(get ${n}_wake.wake_latest_ms)" - -
  compare "the speaker alone, idle after a note (% of a core, whole process)" ${n}_idle.idle_cpu_percent \
    ${n}_idle_naive.idle_cpu_percent "SDL's default buffer, never resting"
  compare "the same" ${n}_idle.idle_cpu_percent ${n}_idle_sdl256.idle_cpu_percent "SDL's driver, 256 frames"
}

if [ "$parts" = all ]; then
echo "## Every figure of this run"
echo
echo "Load average at the start $(get run.load_at_start); before the loaded runs $(get run.pulse_load_at_start)" \
  "(PulseAudio), $(get run.disk_load_at_start) (disk driver); just after them $(loadavg | cut -d' ' -f1)."
echo
row figure "this program" "naive way" "ratio (naive / this)"
row "---" "---" "---" "---"
single "start to the cleared screen, sound server running, median of 10 (ms)" starts_server.start_median_ms
single "the same, SDL's disk driver (ms)" starts_disk.start_median_ms
compare "CPU of a whole 100-second calibration (s)" term.calibration_cpu_s term.busy_wait_cpu_s \
  "the clock read in a loop for the same ten waits"
compare "error of DelayMs(10000), worst of ten (ms)" term.delay_worst_error_ms term.busy_wait_worst_error_ms \
  "the same loop"
single "the countdown's lines as seen on the terminal, worst gap error (ms)" term.countdown_worst_error_ms
row "InitGraph to the first presented frame (ms)" \
  "$(get graph.first_frame_ms) first, $(get graph.first_frame_again_median_ms) median after" - -
single "key read to the blanked box presented, median (ms)" graph.key_read_to_box_median_ms
row "key press (XTEST) to the blanked box seen on the screen, median / max (ms)" \
  "$(get program.key_to_box_seen_ms_median) / $(get program.key_to_box_seen_ms_max)" - -
single "CPU while waiting for a key, window alone (% of a core)" graph.window_wait_cpu_percent
# idle NAME: the whole program's idle figure with the clock ticks it counted.
idle() {
  echo "$(get $1.program_idle_cpu_percent) ($(get $1.program_idle_cpu_ticks) ticks of 1/$(get $1.clock_ticks_per_second) s in $(get $1.program_idle_seconds) s)"
}
row "whole program at its piano screen, idle after a note, sound server (% of a core)" \
  "$(idle prog_server); a client of the server: $(get prog_server.program_on_sound_server)" - -
row "the same, SDL's disk driver (% of a core)" "$(idle prog_disk)" - -
row "peak resident memory, whole program after 15 notes (MB)" \
  "$(get prog_server.program_peak_rss_mb) sound server, $(get prog_disk.program_peak_rss_mb) disk driver" - -
row "live heap over 2 x 10,000 notes (blocks, bytes grown each round)" \
  "$(get program.heap_round1_blocks_grown), $(get program.heap_round1_bytes_grown) / $(get program.heap_round2_blocks_grown), $(get program.heap_round2_bytes_grown)" - -
single "pitch error against 1193181 / divisor, worst of the 33 tones (ppm)" speaker.pitch_worst_error_ppm
a=$(get speaker.alias_worst_db) b=$(get speaker.naive_alias_worst_db)
row "strongest alias, worst of the 33 tones (dB against the fundamental)" "$a" \
  "$b (edges on the nearest sample, unfiltered)" "$(db_below "$a" "$b")"
single "peak level (dBFS)" speaker.peak_dbfs
single "note length through the scheduler, simulated device, 64-4096 frames, +-100 ppm, worst (samples)" \
  speaker.simulated_length_worst_error_samples
row "onset against stamp + latency, simulated exact device (samples)" \
  "$(get speaker.simulated_onset_error_min_samples) .. $(get speaker.simulated_onset_error_max_samples)" - -
# Judged only where the audio holds as many notes as were played.
a=$(get program.note_length_vs_wait_worst_samples)
[ "$a" = - ] && a="not judged: $(get program.notes_in_audio) tones of 100 ms or more in the audio for $(get program.notes_played) notes"
row "note length in the audio against the program's wait, whole piano, disk driver, worst of $(get program.notes_played) (samples)" "$a" - -
single "ToneOn to the callback writing its first sample, disk driver, median (ms)" \
  speaker.device_tone_on_to_callback_median_ms
single "key press (XTEST) to ToneOn, whole piano, disk driver, median (ms)" program.key_to_tone_on_ms_median
single "notes cut or of the wrong length per 1,000, whole piano, disk driver, machine as it was ($(get disk_piano.notes) notes)" \
  disk_piano.notes_cut_or_wrong_per_1000
row "the same, every core loaded ($(get disk_load_piano.notes) notes)" \
  "$(get disk_load_piano.notes_cut_or_wrong_per_1000) (cut: $(get disk_load_piano.notes_cut), wrong length: $(get disk_load_piano.notes_wrong_length), worst $(get disk_load_piano.note_length_worst_error_samples) samples)" - -
row "the speaker alone, idle after a note, disk driver (% of a core)" \
  "$(get disk_idle.idle_cpu_percent) (resting after a note), $(get speaker.device_idle_cpu_percent) (device kept open)" - -
server_rows pulse PulseAudio
server_rows pw "PipeWire (quanta as shipped)"
for k in min median max deviation; do
  single "the speaker alone through PipeWire held at quantum 1024: Set to sound at the sink, $k (ms, 100 notes)" \
    pw1024_set.key_to_sound_${k}_ms
done
row "the same: notes cut or of the wrong length per 1,000; empties" \
  "$(get pw1024_set.notes_cut_or_wrong_per_1000); $(get pw1024_set.server_ran_empty)" - -
fi

# The built program's table.
bin() { get "b_$1.$2"; }
# cell NAME PREFIX: median (deviation) of one set of notes.
cell() {
  local m
  m=$(bin "$1" "$2_key_to_sound_median_ms")
  [ "$m" = - ] && { echo -; return; }
  echo "$m ($(bin "$1" "$2_key_to_sound_deviation_ms"))"
}
echo
echo "## The built program, keys by XTEST into its window"
echo
echo "Load average before each run's measuring is in its own lines above; $(bin pulseaudio_root load_at_start) before PulseAudio's as root."
echo
printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "path" "who" "key to first sample at the sink, median (deviation), ms" \
  "the same, every core loaded" "notes cut / of the wrong length, every core loaded (of)" \
  "first note after a rest, median / max, ms" "idle CPU, % of a core (its threads' wake-ups a second)" \
  "its threads: class and real-time priority"
printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' --- --- --- --- --- --- --- ---
for path in "${program_paths[@]}"; do
  server=${path%%:*} who=${path#*:}
  n=${server//-/_}_${who//-/_}
  case $server in
    floor) label="floor client, PulseAudio" ;;
    floor-pipewire-none) label="floor client, PipeWire's PulseAudio service, no quantum asked" ;;
    floor-pipewire-*) label="floor client, PipeWire's PulseAudio service, quantum ${server#floor-pipewire-}" ;;
    floor-native-none) label="floor client of PipeWire's own (pw_stream), no quantum asked" ;;
    floor-native-*) label="floor client of PipeWire's own (pw_stream), quantum ${server#floor-native-}" ;;
    pulseaudio) label="zodaruv, PulseAudio" ;;
    pipewire) label="zodaruv, PipeWire's PulseAudio service" ;;
    pipewire-native) label="zodaruv, PipeWire alone (no PulseAudio service within its reach)" ;;
    pipewire-native-none) label="zodaruv, PipeWire alone, no quantum asked (PIPEWIRE_LATENCY empty)" ;;
    pipewire-native-*) label="zodaruv, PipeWire alone, quantum ${server#pipewire-native-} (PIPEWIRE_LATENCY)" ;;
    sdl) label="zodaruv, SDL's PulseAudio driver (SDL_AUDIODRIVER=pulseaudio)" ;;
    sdl-alsa) label="zodaruv, SDL's ALSA driver through ALSA's plugin for PulseAudio (SDL_AUDIODRIVER=alsa)" ;;
  esac
  case $who in
    root) whom="root" ;;
    user) whom="normal user, no rtkit" ;;
    user-rtkit) whom="normal user, rtkit" ;;
  esac
  printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$label" "$whom" "$(cell "$n" quiet)" "$(cell "$n" load)" \
    "$(bin "$n" load_notes_cut) / $(bin "$n" load_notes_wrong_length) ($(bin "$n" load_notes); worst $(bin "$n" load_note_length_worst_error_samples) samples off a wait of $(bin "$n" load_note_ms_judged) ms)" \
    "$(bin "$n" rested_key_to_sound_median_ms) / $(bin "$n" rested_key_to_sound_max_ms)" \
    "$(bin "$n" idle_cpu_percent) ($(bin "$n" idle_wakeups_per_second))" "$(bin "$n" scheduling)"
done
printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "naive: SDL's default buffer, a square switched at its start (the piano in the measuring process)" root \
  "$(get naive_piano.key_to_sound_median_ms) ($(get naive_piano.key_to_sound_deviation_ms))" - - - - -

# PipeWire's quantum as the floor client meets it.
echo
echo "## PipeWire's quantum, the floor client through PipeWire's PulseAudio service"
echo
printf '| %s | %s | %s | %s |\n' "quantum asked" "key to sound, median (deviation), ms" "every core loaded" \
  "notes cut by silence (quiet + loaded, of)"
printf '| %s | %s | %s | %s |\n' --- --- --- ---
for q in 64 128 256 none; do
  n=floor_pipewire_${q}_root
  printf '| %s | %s | %s | %s |\n' "$q" "$(cell "$n" quiet)" "$(cell "$n" load)" \
    "$(bin "$n" quiet_notes_cut) + $(bin "$n" load_notes_cut) (of $(bin "$n" quiet_notes) + $(bin "$n" load_notes))"
done

# The same straight on PipeWire: the floor client of its own beside the
# program, each asking the quantum (the program's own, 256, unless
# PIPEWIRE_LATENCY says otherwise).
echo
echo "## PipeWire's quantum straight on PipeWire: the floor client of its own and the program"
echo
printf '| %s | %s | %s | %s | %s | %s |\n' "quantum asked" "floor: key to sound, median (deviation), ms" \
  "floor, every core loaded" "zodaruv: key to sound" "zodaruv, every core loaded" \
  "notes cut / short / of the wrong length, every core loaded: floor; zodaruv (of)"
printf '| %s | %s | %s | %s | %s | %s |\n' --- --- --- --- --- ---
for q in 64 128 256 none; do
  f=floor_native_${q}_root p=pipewire_native_${q}_root
  [ "$q" = 256 ] && p=pipewire_native_root
  printf '| %s | %s | %s | %s | %s | %s |\n' "$q" "$(cell "$f" quiet)" "$(cell "$f" load)" "$(cell "$p" quiet)" \
    "$(cell "$p" load)" "$(bin "$f" load_notes_cut) / $(bin "$f" load_notes_short) / $(bin "$f" load_notes_wrong_length); $(bin "$p" load_notes_cut) / $(bin "$p" load_notes_short) / $(bin "$p" load_notes_wrong_length) (of $(bin "$f" load_notes); $(bin "$p" load_notes))"
done

# The pictures, from the note lists of this run.
pictures=$work/pictures
mkdir -p "$pictures"
runs=$work/runs
[ -f "$runs/pulseaudio-root/quiet.notes" ] && cp "$runs/pulseaudio-root/quiet.notes" "$pictures/program.notes"
[ -f "$runs/pulseaudio-root/load.notes" ] && cp "$runs/pulseaudio-root/load.notes" "$pictures/load.notes"
[ -f "$runs/floor-root/quiet.notes" ] && cp "$runs/floor-root/quiet.notes" "$pictures/floor.notes"
[ -f "$runs/naive.latencies" ] && cp "$runs/naive.latencies" "$pictures/naive.latencies"
note=$runs/pulseaudio-root/note.raw
if [ -s "$note" ]; then
  hz=$("$build/audio_analyse" "$note" 48000 f32 | awk 'NR == 1 { print $4 }')
  "$build/note_spectrum" "$note" "$hz" >"$pictures/spectrum.txt"
  echo "$hz" >"$pictures/spectrum.hz"
fi
"$root/bench/pictures.sh" "$pictures" "$root/bench" && echo && echo "Pictures: bench/key_to_sound.svg, bench/spectrum.svg, bench/note_length.svg"

#!/usr/bin/env bash
# --record FILE.wav as a user meets it: the program in an 80x25 tmux pane,
# its window on a private Xvfb, its clock sped up 5 times by libfaketime
# (preloaded into the program alone). The file is read as any player would:
# a WAV header whose sizes match the file, 48 kHz mono 16-bit, the
# calibration's silence first, then the notes played, each at its key's
# pitch and 200 ms long.
# Usage: record_e2e.sh PROGRAM AUDIO_ANALYSE SCENARIO
#   plays:     four keys and Esc: those four notes, whole; an old file there
#              is overwritten
#   sigterm, sighup, display_lost: notes played on and on, and the end
#              comes in the middle of one: the file is valid, its notes at
#              the keys' pitches, and its last note cut where the end came
#   break:     Ctrl+C in the pane: the program ends at the next note's echo,
#              exit 255, with that note sounding, as on the PC
#   refused:   a folder that cannot be written: one line, exit code 2, no
#              calibration and nothing created
set -uo pipefail
here=$(dirname "$(realpath "$0")")
program=$(realpath "$1")
analyse=$(realpath "$2")
scenario=$3
check_name="record_e2e $scenario"
source "$here/../support/check_lib.sh"
source "$here/../support/tmux_lib.sh"
source "$here/../support/x11_lib.sh"
speed=5
rate=48000
work=$(mktemp -d)
feeder_pid=""
cleanup() {
  [ -n "$feeder_pid" ] && kill "$feeder_pid" 2>/dev/null
  [ -s "$work/program.pid" ] && kill -KILL "$(cat "$work/program.pid")" 2>/dev/null
  x11_cleanup
  tmux_cleanup
  remove_work
}
trap cleanup EXIT
recording=$work/out/played.wav
mkdir "$work/out"

if [ "$scenario" = refused ]; then
  mkdir "$work/locked"
  chmod 555 "$work/locked"
  # Root writes anywhere: the program runs as nobody then.
  as_user=()
  [ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chmod 755 "$work"
  for target in "$work/locked/played.wav" "$work/missing/played.wav" "$work/out"; do
    timeout 10 "${as_user[@]}" env -u DISPLAY "$program" --record "$target" </dev/null >"$work/stdout" 2>"$work/stderr"
    rc=$?
    [ "$rc" -eq 2 ] || fail "--record $target: exit code $rc, not 2"
    [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "--record $target: standard error is not one line: $(cat "$work/stderr")"
    grep -q "^zodaruv: cannot record to '$target': " "$work/stderr" || fail "--record $target said: $(cat "$work/stderr")"
    [ ! -s "$work/stdout" ] || fail "--record $target wrote to standard output: $(cat "$work/stdout")"
  done
  [ -z "$(ls -A "$work/locked")" ] || fail "something was created in the folder: $(ls -A "$work/locked")"
  [ ! -e "$work/missing" ] || fail "the missing folder was created"
  finish
fi

# The wrapper the pane runs: the program's pid, exit code and output.
{
  echo "cd '$work'"
  echo 'while [ ! -f go ]; do sleep 0.05; done; . ./go'
  printf '%s' "bash -c 'echo \$\$ > program.pid; exec \"\$@\"' program env SDL_AUDIODRIVER=dummy"
  printf ' %q' "LD_PRELOAD=$faketime_lib" "FAKETIME=+0 x$speed" FAKETIME_NO_CACHE=1 "$program" --record "$recording"
  echo ' > out.txt 2> err.txt'
  echo 'echo $? > rc'
  echo 'exec sleep 600'
} >"$work/run.sh"
# A file there already: it is overwritten.
echo "an older file" >"$recording"
tmux_start 80 25 "bash '$work/run.sh'"
x11_start 800x600 || exit 1
trap cleanup EXIT
echo "export DISPLAY=$DISPLAY" >"$work/go.part" && mv "$work/go.part" "$work/go"
wait_for_file "$work/program.pid" 10 || give_up
pid=$(cat "$work/program.pid")

tmux_wait_for "Press any key to continue..." $((150 / speed + 30)) || give_up
tmux_keys x
x11_wait_window Zodaruv 20 >/dev/null || give_up

# Notes on and on: a key every note's length or so, each note touching
# the next or nearly (keys that come during a note wait for it).
feed() {
  while true; do
    for key in q w e r t y u i o p; do
      tmux_keys "$key"
      sleep 0.02
    done
  done
}

case "$scenario" in
  plays)
    # Apart, so that each note is heard on its own.
    for key in q s x l; do
      sleep 0.3
      tmux_keys "$key"
    done
    sleep 0.5
    tmux_keys Escape
    wait_for_file "$work/rc" 20 || fail "the program did not end after Esc"
    [ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit code $(cat "$work/rc" 2>/dev/null), not 0"
    ;;
  sigterm | sighup | display_lost | break)
    feed &
    feeder_pid=$!
    sleep 1.5
    case "$scenario" in
      sigterm) kill -TERM "$pid" ;;
      sighup) kill -HUP "$pid" ;;
      display_lost) kill -KILL "$X11_LIB_PID" ;;
      break) tmux_keys C-c ;;
    esac
    kill "$feeder_pid" 2>/dev/null
    feeder_pid=""
    wait_for_file "$work/rc" 20 || fail "the program did not end"
    rc=$(cat "$work/rc" 2>/dev/null)
    case "$scenario" in
      sigterm) want=143 ;;
      sighup) want=129 ;;
      *) want=255 ;;
    esac
    [ "$rc" = "$want" ] || fail "exit code $rc, not $want"
    ;;
  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac

# The header as players read it, its sizes those of the file.
size=$(stat -c %s "$recording")
file "$recording" | grep -q 'RIFF (little-endian) data, WAVE audio, Microsoft PCM, 16 bit, mono 48000 Hz' ||
  fail "not a 48 kHz mono 16-bit WAV file: $(file "$recording")"
u32() { od -An -tu4 -j "$1" -N4 "$recording" | tr -d ' '; }
[ "$(u32 4)" = $((size - 8)) ] || fail "the RIFF size is $(u32 4), the file $size bytes"
[ "$(u32 40)" = $((size - 44)) ] || fail "the data size is $(u32 40), the file $size bytes"
samples=$(((size - 44) / 2))
tail -c +45 "$recording" >"$work/samples.raw"
"$analyse" "$work/samples.raw" "$rate" s16 >"$work/tones" || fail "the recording cannot be analysed"

# ONSET LENGTH MS HZ PERIODS; the keys' pitches as the timer sounds them.
pitch() { awk -v hz="$1" 'BEGIN { printf "%.4f", 1193181 / int(1193181 / hz) }'; }
tones=$(wc -l <"$work/tones")
first_onset=$(awk 'NR == 1 { print int($1) }' "$work/tones")
[ "${first_onset:-0}" -ge $((100 * rate)) ] || fail "the first note begins at sample ${first_onset:-none}, within the calibration's 100 s"
# On the sped-up clock the whole program's notes come out up to a
# millisecond short of their 200 ms, and a late wake-up times the speed-up
# long; the recording's own precision is for the unit tests.
short_ms=198
long_ms=230
# The notes played on and on touch, and where two do the analysis cannot
# always tell where one ends and the next begins (it may split off a
# note's first period); each stretch of several periods is at a key's pitch.
keys_pitches() {
  local wanted="" hz
  for hz in 150 160 170 180 190 200 210 220 230 240; do wanted+="$(pitch $hz) "; done
  awk -v wanted="$wanted" 'BEGIN { n = split(wanted, w, " ") }
    $5 >= 3 { ok = 0; for (i = 1; i <= n; ++i) if ($4 - w[i] < w[i] / 2000 && w[i] - $4 < w[i] / 2000) ok = 1
      if (!ok) { print "a note at " $4 " Hz from sample " $1; bad = 1 } }
    END { exit bad }' "$work/tones" >&2 || fail "notes at no key's pitch"
}
read -r last_onset last_length _ < <(tail -n 1 "$work/tones")
last_end=$(awk -v o="${last_onset:-0}" -v l="${last_length:-0}" 'BEGIN { printf "%d", o + l }')
after_ms=$(((samples - last_end) * 1000 / rate))
case "$scenario" in
  plays)
    [ "$tones" -eq 4 ] || fail "$tones notes, not 4: $(cat "$work/tones")"
    n=0
    for hz in 150 83 35 531; do
      n=$((n + 1))
      got=$(awk -v n=$n 'NR == n { print $4 }' "$work/tones")
      awk -v got="${got:-0}" -v want="$(pitch $hz)" 'BEGIN { exit !(got - want < 0.01 && want - got < 0.01) }' ||
        fail "note $n sounds at ${got:-nothing} Hz, its key at $(pitch $hz)"
      awk -v n=$n -v short=$short_ms -v long=$long_ms 'NR == n { exit !($3 > short && $3 < long) }' "$work/tones" ||
        fail "note $n lasts $(awk -v n=$n 'NR == n { print $3 }' "$work/tones") ms"
    done
    ;;
  *)
    [ "$tones" -ge 2 ] || fail "only $tones notes before the end"
    keys_pitches
    if [ $((samples - last_end)) -le $((rate / 1000)) ]; then
      echo "the last note, cut where the end came, runs to the file's end"
    else
      # Rare: the end fell in the key loop's turn between two notes.
      echo "the end came between two notes, $after_ms ms after the last"
    fi
    ;;
esac
echo "$tones notes in $((samples / rate)) s"

finish

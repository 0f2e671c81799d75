#!/usr/bin/env bash
# The speaker follows the sound server: one that comes up during the
# calibration, or goes, comes back, stops and goes on while the piano plays.
# The first note a second after the server is ready sounds whole; notes in
# a gap are silent while their box still blinks. The program runs in an
# 80x25 tmux pane with its window on a private Xvfb; its calibration runs
# ten times fast (libfaketime), the piano on the real clock. Its speaker
# plays into the null sink of a server of the test's own, recorded.
# Usage: sound_follow_e2e.sh ZODARUV AUDIO_ANALYSE GRAB_WHEN SERVER SCENARIO
#   SERVER    pulseaudio, pipewire (with its PulseAudio service) or
#             pipewire-native (without)
#   SCENARIO  late1, late50: no server at the start; it starts 1 s or 50 s
#             into the calibration (program time)
#             mid_piano: the server restarted, killed and started again,
#             between notes of the piano, and stopped (SIGSTOP) for about
#             0.6 s with a key pressed 30 ms into it, and for 0.14 s within
#             a note
# SOUND_FOLLOW_SPEED=1 runs the calibration on the real clock too.
set -uo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../support/check_lib.sh"
zodaruv=$(realpath "$1")
analyse=$(realpath "$2")
grab_when=$(realpath "$3")
server=$4 scenario=$5
check_name="sound_follow_e2e $server $scenario"
source "$here/../support/tmux_lib.sh"
source "$here/../support/x11_lib.sh"
source "$here/../support/pulse_lib.sh"
work=$(mktemp -d)

# Key, pitch and where its box is, in the window.
declare -A hz=([q]=150 [w]=160 [e]=170 [r]=180) box_x=([q]=30 [w]=75 [e]=120 [r]=169)

cat >"$work/run.sh" <<RUN
cd "$work" || exit 1
while [ ! -f go ]; do sleep 0.02; done; . ./go
date +%s.%N > start
bash -c 'echo \$\$ > program.pid; exec "\$@"' program env -u SDL_AUDIODRIVER LD_PRELOAD="$faketime_lib" \
  FAKETIME_TIMESTAMP_FILE="$work/faketime" FAKETIME_NO_CACHE=1 "$zodaruv" > out.txt 2> err.txt
echo \$? > rc
exec sleep 600
RUN
tmux_start 80 25 "bash '$work/run.sh'"
x11_start 800x600 || exit 1
stop_program() {
  pulse_server_signal CONT 2>/dev/null
  [ -s "$work/program.pid" ] && kill -KILL "$(cat "$work/program.pid")" 2>/dev/null
  remove_work
}
pulse_prepare "$server"
exit_trap_first stop_program
[ "$scenario" = mid_piano ] && { pulse_server_start || give_up; }

speed=${SOUND_FOLLOW_SPEED:-10}
echo "+0 x$speed" >"$work/faketime"
# The pane's shell was started before the server's settings were made.
export -p | grep -E ' (DISPLAY|PULSE_[A-Z_]*|PIPEWIRE_[A-Z_]*)=' >"$work/go.part" && mv "$work/go.part" "$work/go"
wait_for_file "$work/start" 10 || give_up
case $scenario in
  late1 | late50)
    at=$(awk -v s="$([ "$scenario" = late1 ] && echo 1 || echo 50)" -v speed="$speed" 'BEGIN { print s / speed }')
    sleep "$(awk -v s="$(cat "$work/start")" -v n="$(date +%s.%N)" -v at="$at" \
      'BEGIN { d = s + at - n; printf "%.3f", (d > 0 ? d : 0) }')"
    pulse_server_start || give_up
    ;;
esac

tmux_wait_for "Press any key to continue..." 150 || give_up
# The note's wait, from the coefficient shown: whole milliseconds, one of
# two where the coefficient's rounding leaves both possible.
read -r wait_lo wait_hi < <(tmux_capture | awk -F= '/koef. on your PC/ {
  c = $2 + 0; print int((c - 0.0005) * 200), int((c + 0.0005) * 200) }')
echo "the calibrated wait: $wait_lo to $wait_hi ms"
# The real clock from here on, and no offset: the program's clock goes
# back once, while it waits for a key. libfaketime, reading its file anew
# on each call, now and then gives a thread the real time while another
# thread reads the file; with an offset that time lay seconds in the past
# and, read by the speaker's or the main thread, stretched a wait or threw
# the speaker's line far off (a note that stopped late, or every note
# after silent). At no offset the real time is the program's own.
echo "+0 x1" >"$work/faketime"
tmux_keys x
window=$(x11_wait_window Zodaruv 20) || give_up
read -r wx wy _ _ < <(x11_geometry "$window")
sleep 0.5

# play KEY WHAT [BEFORE [AFTER]]: its note, and its box seen black while it
# sounds; the command BEFORE just before the key, AFTER once the box was
# seen (else a wait past the note's end). The moments the key went and the
# box was seen, in ns, are in $work/keyed and boxed.
play() {
  ("$grab_when" $((wx + box_x[$1] + 10)) $((wy + 207)) 000000 "$work/box.ppm" 3 && date +%s%N >"$work/boxed") &
  local grabber=$!
  sleep 0.1
  ${3:+$3}
  date +%s%N >"$work/keyed"
  xdotool key "$1"
  wait "$grabber" || fail "$2: $1's box never turned black"
  if [ -n "${4:-}" ]; then $4; else sleep 0.35; fi
}

# heard WHAT STEP...: one recording of the steps in turn; a step is a key,
# whose note sounds whole, -KEY, whose note is silent (its box still
# blinks), or a command. Each note starts in the recording between its key
# and a little after its box was seen: a note put off by a server that
# stopped and went on is out of its time.
heard() {
  local what=$1 step
  shift
  pulse_record "$work/$what.raw" || give_up
  local -a pitches=() moments=()
  for step in "$@"; do
    case $step in
      ? | -?)
        play "${step#-}" "$what"
        [ "${step:0:1}" = - ] && continue
        pitches+=("${hz[$step]}")
        moments+=("$(cat "$work/keyed")" "$(cat "$work/boxed")")
        ;;
      *) $step ;;
    esac
  done
  pulse_stop_recording
  echo "$what:"
  local before=$failures
  expect_notes "$analyse" "$work/$what.raw" 190 215 "${pitches[@]}"
  [ "$failures" = "$before" ] || fail "$what: the notes did not sound whole"
  [ "$failures" = "$before" ] || return 0
  expect_times "$what" "$work/$what.raw.tones" "${moments[@]}"
  # Through the server the first note, which wakes the stream from rest,
  # and any from a server just started again or let go on, whose reads
  # take a while to come steady, may end up to half a millisecond late.
  if [ "$scenario" = mid_piano ]; then
    expect_lengths "$what" "$work/$what.raw.tones" "$wait_lo" "$wait_hi" 24 24
  else
    expect_lengths "$what" "$work/$what.raw.tones" "$wait_lo" "$wait_hi" 24
  fi
}

# expect_times WHAT TONES KEYED BOXED...: each tone starts no earlier than
# its key went and no later than 150 ms after its box was seen, counted
# back from where the recording stopped (a server stopped for a while loses
# that time from the recording): from the latest it can have stopped for
# the key, the earliest for the box. From the box, since a loaded machine
# may hold up the key on its way to the program, not the note on its way
# out.
expect_times() {
  local what=$1 tones=$2 samples
  shift 2
  samples=$(($(stat -c %s "${tones%.tones}") / 4))
  echo "$*" | awk -v what="$what" -v tones="$tones" -v samples="$samples" -v stopped="$PULSE_LIB_STOPPED_AT" \
    -v stopped_by="$PULSE_LIB_STOPPED_BY" '
    { for (i = 1; 2 * i <= NF; ++i) { keyed[i] = $(2 * i - 1); boxed[i] = $(2 * i) } }
    END {
      while ((getline line < tones) > 0) { split(line, f, " "); onset[++n] = f[1] }
      for (i = 1; i <= n; ++i) {
        heard_ms = (samples - onset[i]) / 48
        keyed_ms = (stopped_by - keyed[i]) / 1e6; boxed_ms = (stopped - boxed[i]) / 1e6
        off = heard_ms > keyed_ms || heard_ms < boxed_ms - 150
        printf "%s: note %d starts %.1f ms before the recording stopped, its key went %.1f ms and its box showed %.1f ms before%s\n",
          what, i, heard_ms, keyed_ms, boxed_ms, off ? ": out of its time" : ""
        bad = bad || off
      }
      exit bad
    }' >"$tones.times"
  local timed=$?
  cat "$tones.times"
  [ "$timed" = 0 ] || fail "$what: a note out of its time"
}

# The server stopped (SIGSTOP) 30 ms before w, past the moment the speaker
# can tell it stands still, for about 0.6 s: shorter than a second, as a
# busy desktop stalls it; w wholly inside, silent. Let go on a second
# before the next note.
stop_shortly_before() {
  pulse_server_signal STOP
  sleep 0.03
}
half_a_second() { sleep 0.5; }
w_in_a_stop() { play w "$what" stop_shortly_before half_a_second; }
thaw() {
  pulse_server_signal CONT
  sleep 1
}

# back_in_a_second: the server started again; a second after it is ready.
back_in_a_second() {
  pulse_server_start || give_up
  sleep 1
}

# heard_rest: the server stopped 30 ms before e and let go on 110 ms after
# its box showed (so more than a tenth of a second after the program
# stamped the note), within its note. Silent, or the rest of it, never past
# its time: a little after its box showed, plus the wait (the whole note
# late would be). A null sink that goes on renders what it missed at once,
# which its recorder takes in pieces too short to have a pitch and puts
# where the stop was, so the rest may come early there and in pieces, and
# may seem longer than it was heard; none is another note.
thaw_within_the_note() {
  sleep 0.11
  pulse_server_signal CONT
}
heard_rest() {
  local what="server back within a note"
  pulse_record "$work/rest.raw" || give_up
  play e "$what" stop_shortly_before thaw_within_the_note
  sleep 0.3
  pulse_stop_recording
  echo "$what:"
  "$analyse" "$work/rest.raw" 48000 f32 >"$work/rest.tones" || fail "the audio could not be analysed"
  cat "$work/rest.tones"
  awk -v what="$what" -v samples="$(($(stat -c %s "$work/rest.raw") / 4))" -v stopped="$PULSE_LIB_STOPPED_AT" \
    -v boxed="$(cat "$work/boxed")" -v hi="$wait_hi" \
    -v exact="$(awk -v f="${hz[e]}" 'BEGIN { printf "%.4f", 1193181 / int(1193181 / f) }')" '
    { n++; total += $3; end_ms = (samples - $1 - $2) / 48
      if ($5 >= 2 && ($4 < exact * 0.998 || $4 > exact * 1.002)) { printf "%s: a tone of %s Hz\n", what, $4; bad = 1 } }
    END {
      if (n == 0) { print what ": silent"; exit 0 }
      latest = (stopped - boxed) / 1e6 - hi - 15
      printf "%s: %d pieces, %.1f ms in all, the last ending %.1f ms before the recording stopped, its time %.1f ms before at the latest\n",
        what, n, total, end_ms, latest
      if (end_ms < latest) { print what ": the rest ended after its time"; bad = 1 }
      exit bad
    }' "$work/rest.tones" >"$work/rest.check"
  local checked=$?
  cat "$work/rest.check"
  [ "$checked" = 0 ] || fail "$(grep -v 'pieces,' "$work/rest.check" | head -3)"
}

lines() { grep -c "^zodaruv: sound $1" "$work/err.txt"; }
case $scenario in
  late1 | late50)
    heard "server started during the calibration" q w e
    expected_lost=0
    ;;
  mid_piano)
    heard "server there from the start" q
    pulse_server_stop KILL
    back_in_a_second
    heard "server restarted" w e
    pulse_server_stop KILL
    sleep 0.5
    play r "no server"
    back_in_a_second
    heard "server started again" q
    heard "server stopped and going on" w_in_a_stop thaw e r
    heard_rest
    expected_lost=2
    ;;
  *) echo "no such scenario: $scenario" >&2; exit 2 ;;
esac

xdotool key Escape
wait_for_file "$work/rc" 20 || give_up
expect_eq "exit code" "$(cat "$work/rc")" 0
[ ! -s "$work/out.txt" ] || fail "standard output: $(head -c 200 "$work/out.txt")"
cat "$work/err.txt"
# One line when the sound went and one when it came back, each time.
expect_eq "lines saying the sound was lost" "$(lines lost)" "$expected_lost"
expect_eq "lines saying the sound was back" "$(lines back)" "$expected_lost"
finish

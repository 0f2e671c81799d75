#!/usr/bin/env bash
# The sound server going away in the middle of a note: the program plays on
# silently and ends as usual, without hanging. Its speaker goes to a private
# PulseAudio daemon with a null sink, recorded from the sink's monitor; the
# program runs in an 80x25 tmux pane with its window on a private Xvfb, on
# the real clock (the notes must last their real 200 ms).
# Usage: sound_server_e2e.sh ZODARUV AUDIO_ANALYSE GRAB_WHEN
set -uo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/../support/check_lib.sh"
check_name="sound server gone mid-note"
source "$here/../support/tmux_lib.sh"
source "$here/../support/x11_lib.sh"
zodaruv=$(realpath "$1")
analyse=$(realpath "$2")
grab_when=$(realpath "$3")
work=$(mktemp -d)

pulse_pid=""
recorder_pid=""
cleanup() {
  [ -s "$work/program.pid" ] && kill -KILL "$(cat "$work/program.pid")" 2>/dev/null
  [ -n "$recorder_pid" ] && kill "$recorder_pid" 2>/dev/null
  [ -n "$pulse_pid" ] && kill -KILL "$pulse_pid" 2>/dev/null
  x11_cleanup
  tmux_cleanup
  rm -rf "$work"
}

# A daemon of our own: its own runtime folder and socket, no autospawn, one
# null sink in the speaker's own format so that nothing is resampled.
mkdir -p "$work/pulse/runtime" "$work/pulse/home"
echo "autospawn = no" >"$work/pulse/client.conf"
export PULSE_RUNTIME_PATH=$work/pulse/runtime PULSE_SERVER=unix:$work/pulse/socket
export PULSE_CLIENTCONFIG=$work/pulse/client.conf PULSE_STATE_PATH=$work/pulse/home
HOME=$work/pulse/home pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes --use-pid-file=no \
  -L "module-null-sink sink_name=speaker rate=48000 channels=1 format=float32le" \
  -L "module-native-protocol-unix socket=$work/pulse/socket auth-anonymous=1" \
  >"$work/pulse/log" 2>&1 </dev/null &
pulse_pid=$!

cat >"$work/run.sh" <<RUN
cd "$work" || exit 1
while [ ! -f go ]; do sleep 0.05; done; . ./go
stty -g > before
bash -c 'echo \$\$ > program.pid; exec "\$@"' program env SDL_AUDIODRIVER=pulseaudio "$zodaruv" > out.txt 2> err.txt
echo \$? > rc
stty -g > after
exec sleep 600
RUN
tmux_start 80 25 "bash '$work/run.sh'"
x11_start 800x600 || exit 1
trap cleanup EXIT
deadline=$((SECONDS + 20))
until pactl info >/dev/null 2>&1; do
  if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$pulse_pid" 2>/dev/null; then
    echo "the sound server did not start:" >&2
    cat "$work/pulse/log" >&2
    exit 1
  fi
  sleep 0.1
done
# Whole or not at all: the pane starts as soon as the file is there.
echo "export DISPLAY=$DISPLAY" >"$work/go.part" && mv "$work/go.part" "$work/go"

tmux_wait_for "Press any key to continue..." 150 || exit 1
tmux_keys x
window=$(x11_wait_window Zodaruv 20) || exit 1
read -r wx wy _ _ < <(x11_geometry "$window")
parecord -d speaker.monitor --raw --format=float32le --rate=48000 --channels=1 --latency-msec=5 \
  "$work/recording.raw" 2>"$work/parecord.err" &
recorder_pid=$!
sleep 1

# q's note, and the server killed 100 ms into its 200.
xdotool key q
sleep 0.1
kill -KILL "$pulse_pid"
wait "$pulse_pid" 2>/dev/null
pulse_pid=""
wait "$recorder_pid" 2>/dev/null
recorder_pid=""

# The piano plays on: the next note's box still turns black. The speaker
# says once that the sound is gone, within the second it looks at its output.
wait_for_text() {
  local file=$1 text=$2 deadline=$((SECONDS + $3))
  until grep -qF -- "$text" "$file" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
lost_line="zodaruv: sound lost: SDL audio stopped playing"
wait_for_text "$work/err.txt" "$lost_line" 5 || fail "no line said the sound was lost"
kill -0 "$(cat "$work/program.pid")" 2>/dev/null || fail "the program died with the sound server"
"$grab_when" $((wx + 40)) $((wy + 207)) 000000 "$work/note.ppm" 3 &
grabber=$!
sleep 0.1
xdotool key q
wait "$grabber" || fail "after the server went, q's box never turned black"
sleep 0.4
xdotool key Escape

# Ends at once, as usual.
wait_for_file "$work/after" 10 || {
  fail "the program did not end after Esc"
  tmux_capture >&2
  exit 1
}
[ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc"), not 0"
cmp -s "$work/before" "$work/after" || fail "stty -g differs before and after"
[ "$(tmux_format '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden afterwards"
[ "$(tmux_row 23)" = " For lamers. By lamers." ] || fail "row 23 reads '$(tmux_row 23)'"
[ ! -s "$work/out.txt" ] || fail "standard output: $(head -c 200 "$work/out.txt")"
expect_eq "standard error" "$(cat "$work/err.txt")" "$lost_line"

# The note did reach the server, and was cut off by its end: from q's onset
# the recording sounds for less than the note's 200 ms, its longest stretch
# at q's pitch (a buffer the server missed may split it).
"$analyse" "$work/recording.raw" 48000 f32 >"$work/tones" || fail "the recording could not be analysed"
cat "$work/tones"
exact=$(awk 'BEGIN { printf "%.4f", 1193181 / int(1193181 / 150) }')
awk -v exact="$exact" '
  NR == 1 { first = $1 }
  { end = $1 + $2; if ($2 > longest) { longest = $2; hz = $4 } }
  END {
    span = (end - first) / 48
    printf "sounded for %.1f ms, longest stretch at %.4f Hz\n", span, hz
    exit !(NR > 0 && span > 20 && span < 190 && hz > exact * 0.998 && hz < exact * 1.002)
  }' "$work/tones" || fail "the recording is not q's $exact Hz cut short"

finish

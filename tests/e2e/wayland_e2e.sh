#!/bin/bash
# The program on Wayland: weston on its X11 backend inside a private Xvfb,
# so that keys sent with xdotool to weston's window go through the
# compositor's seat to the program, which sees only WAYLAND_DISPLAY. With
# no terminal the window opens and shows the text mode, read back cell by
# cell from weston's output; a key goes on to the piano, a note plays (SDL's
# disk audio), Esc and a key end it with 0. Every pixel of the window is an
# EGA colour, also at an output scale of 2, where the window must be drawn
# at the output's own pixels. The clock runs 50 times fast (libfaketime).
# Usage: wayland_e2e.sh ZODARUV TEXT_MODE_READER AUDIO_ANALYSE SCENARIO
#   SCENARIO: scale1 | scale2 | headless
#   headless: weston's headless backend has no seat; the program, run from
#   a terminal (tmux), reaches the piano and ends with the graphics error
#   and exit code 1, its terminal restored, instead of crashing.
# KEEP_WORK=1 keeps the work folder for a look.
set -u
here=$(dirname "$0")
. "$here/../support/check_lib.sh"
. "$here/../support/x11_lib.sh"
. "$here/../support/tmux_lib.sh"

zodaruv=$(realpath "$1")
reader=$(realpath "$2")
analyse=$(realpath "$3")
scenario=$4
check_name="wayland end to end ($scenario)"
faketime=(LD_PRELOAD="$faketime_lib" "FAKETIME=+0 x50" FAKETIME_NO_CACHE=1)

work=$(mktemp -d)
mkdir "$work/cwd" "$work/runtime"
chmod 700 "$work/runtime"
pid=""
weston_pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  tmux_cleanup 2>/dev/null
  x11_cleanup
  remove_work
}
trap cleanup EXIT

# start_weston BACKEND [ARGS...]: until its socket is there.
start_weston() {
  local backend=$1
  shift
  XDG_RUNTIME_DIR="$work/runtime" weston --backend="$backend" --socket=zodaruv-test --idle-time=0 \
    --no-config "$@" >"$work/weston.log" 2>&1 &
  weston_pid=$!
  for _ in $(seq 200); do
    [ -S "$work/runtime/zodaruv-test" ] && return 0
    sleep 0.05
  done
  echo "weston did not start:" >&2
  cat "$work/weston.log" >&2
  return 1
}

# The weston window's own screenshot, and the program's window in it.
shot() { import -window "$output" -depth 8 "$work/shot.ppm"; }
screen() {
  shot
  "$reader" "$work/shot.ppm" $place >"$work/screen"
}
row() { sed -n "s/^text $1 |\(.*\)|\$/\1/p" "$work/screen"; }
wait_row() {  # ROW TEXT [SECONDS]
  local want deadline=$((SECONDS + ${3:-30}))
  want=$(printf '%-80s' "$2")
  until screen && [ "$(row "$1")" = "$want" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      fail "row $1 never read '$2'; the screen:"
      grep '^text' "$work/screen" >&2
      return 1
    fi
    sleep 0.1
  done
}

case "$scenario" in
  scale1 | scale2)
    scale=${scenario#scale}
    # weston's X window is its output at the scale's pixels.
    x11_start $((1600 * scale))x$((1200 * scale)) || exit 1
    # Pixman: the compositor needs no GL of its own.
    start_weston x11-backend.so --use-pixman --width=1500 --height=1150 --scale="$scale" || exit 1
    for _ in $(seq 200); do
      output=$(xdotool search --classname '^weston' 2>/dev/null | head -n 1)
      [ -n "$output" ] && break
      sleep 0.05
    done
    [ -n "$output" ] || { fail "no weston window"; exit 1; }
    # The pointer, which the compositor draws over whatever is under it,
    # waits in the output's far corner, away from the window.
    xdotool mousemove --window "$output" $((1500 * scale - 2)) $((1150 * scale - 2))
    (
      cd "$work/cwd" || exit 1
      env -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=zodaruv-test SDL_AUDIODRIVER=disk \
        SDL_DISKAUDIOFILE="$work/audio.raw" "${faketime[@]}" \
        setsid "$zodaruv" </dev/null >"$work/stdout" 2>"$work/stderr" &
      echo $! >"$work/pid"
      wait $!
      echo $? >"$work/rc"
    ) &
    for _ in $(seq 100); do [ -s "$work/pid" ] && break; sleep 0.05; done
    pid=$(cat "$work/pid")

    # Where the window is: found once the report stands, its right column blank.
    deadline=$((SECONDS + 60))
    until shot && place=$("$reader" locate "$work/shot.ppm") &&
      "$reader" "$work/shot.ppm" $place >"$work/screen" &&
      [ "$(row 23)" = "$(printf '%-80s' "Press any key to continue...")" ]; do
      if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$pid" 2>/dev/null; then
        fail "the report never showed in a window; stderr: $(head -c 300 "$work/stderr")"
        cp "$work/shot.ppm" "$work/last.ppm" 2>/dev/null
        exit 1
      fi
      sleep 0.2
    done
    read -r _x _y w h <<<"$place"
    # The output is 1500x1150 at the scale; the window, 640x480 whole, is
    # drawn at the output's own pixels: 2 x 2 screen pixels a dot at scale
    # 1, 4 x 4 at scale 2.
    [ "$w $h" = "$((1280 * scale)) $((960 * scale))" ] ||
      fail "the window shows ${w}x${h} pixels, not $((1280 * scale))x$((960 * scale))"
    [ "$(row 0)" = "$(printf '%-80s' "please  wait...10")" ] || fail "row 0 reads '$(row 0)'"
    [ "$(row 17)" = "$(printf '%-80s' "How does your PC faster then 'PC-Duzado' =)")" ] || fail "row 17 reads '$(row 17)'"
    [ "$(sed -n 's/^attr 16 //p' "$work/screen" | cut -d' ' -f2)" = 0e ] || fail "row 16 is not yellow on black"
    [ "$(sed -n 's/^foreign //p' "$work/screen")" = 0 ] ||
      fail "$(sed -n 's/^foreign //p' "$work/screen") pixels of the window are not EGA colours"
    [ -z "$(grep '^text' "$work/screen" | grep -F '?')" ] || fail "cells that are no glyph of the font: $(grep -F '?' "$work/screen" | head -3)"

    xdotool key x
    sleep 0.5
    xdotool key q
    sleep 0.3
    xdotool key Escape
    wait_row 23 " For lamers. By lamers." 20
    [ "$(sed -n 's/^foreign //p' "$work/screen")" = 0 ] || fail "the credits are not all EGA colours"
    kill -0 "$pid" 2>/dev/null || fail "the credits did not stay"
    xdotool key space
    for _ in $(seq 200); do [ -s "$work/rc" ] && break; sleep 0.05; done
    [ "$(cat "$work/rc" 2>/dev/null)" = 0 ] || fail "exit code '$(cat "$work/rc" 2>/dev/null)', not 0; stderr: $(head -c 300 "$work/stderr")"
    pid=""
    "$analyse" "$work/audio.raw" 48000 f32 >"$work/tones" || fail "the audio could not be analysed"
    read -r _onset _samples ms hz _periods <"$work/tones"
    awk -v hz="${hz:-0}" 'BEGIN { exit !(hz > 150.0102 * 0.998 && hz < 150.0102 * 1.002) }' ||
      fail "the note is ${hz:-none} Hz, not q's 150.01 Hz"
    [ "$(wc -l <"$work/tones")" = 1 ] || fail "$(wc -l <"$work/tones") notes in the audio, not 1"
    ;;
  headless)
    start_weston headless-backend.so || exit 1
    cat >"$work/run.sh" <<RUN
cd "$work/cwd" || exit 1
stty -g >"$work/stty.before"
env -u DISPLAY XDG_RUNTIME_DIR="$work/runtime" WAYLAND_DISPLAY=zodaruv-test SDL_AUDIODRIVER=dummy \
  LD_PRELOAD="$faketime_lib" FAKETIME="+0 x50" FAKETIME_NO_CACHE=1 "$zodaruv" >"$work/stdout" 2>"$work/stderr"
echo \$? >"$work/rc"
stty -g >"$work/stty.after"
exec sleep 600
RUN
    tmux_start 80 25 "bash $work/run.sh"
    # tmux_start sets its own EXIT trap; ours ends weston and tmux both.
    trap cleanup EXIT
    tmux_wait_for "Press any key to continue..." 60 || exit 1
    tmux_keys x
    wait_for_file "$work/rc" 20 || exit 1
    sleep 0.2
    [ "$(cat "$work/rc")" = 1 ] || fail "exit code $(cat "$work/rc"), not 1"
    cmp -s "$work/stty.before" "$work/stty.after" || fail "the terminal's modes were not restored"
    tmux_capture | grep -q "BGI Error: Graphics not initialized (use InitGraph)" ||
      fail "no graphics error on the screen: $(tmux_capture | tail -3)"
    ;;
  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac

finish

#!/bin/bash
# The program started as from a menu: no controlling terminal (setsid, all
# three standard streams away from any tty), a private Xvfb. The window
# then holds the whole PC screen: the calibration in its text mode, read
# back cell by cell from screenshots, the piano picture, the notes in SDL's
# disk audio, the credits kept until a key or the close button. The clock
# is sped up 50 times by libfaketime, preloaded into the program alone,
# except in the close scenario, which calibrates on the real clock (about
# 100 s) and so checks the coefficient to the thousandth.
# Usage: window_console_e2e.sh ZODARUV TEXT_MODE_READER PICTURE_TOOL AUDIO_ANALYSE X11_CLOSE_REQUEST SCENARIO
#   SCENARIO: key     the whole program, ended by a key on the credits
#             close   the credits ended by the window's close button, on
#                     a screen that holds the window only at 640x480
#             focus   under openbox, with an xterm focused before: the
#                     window takes the keyboard each of five starts, and
#                     the piano's window from the program run in the xterm
# KEEP_WORK=1 keeps the work folder (screenshots, output) for a look.
set -u
here=$(dirname "$0")
. "$here/../support/check_lib.sh"
. "$here/../support/x11_lib.sh"

zodaruv=$(realpath "$1")
reader=$(realpath "$2")
picture=$(realpath "$3")
analyse=$(realpath "$4")
close_request=$(realpath "$5")
scenario=$6
check_name="window console end to end ($scenario)"

work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
  [ -n "${xterm_pid:-}" ] && kill "$xterm_pid" 2>/dev/null
  x11_cleanup
  remove_work
}
trap cleanup EXIT
# A screen that holds the picture twice over; the close scenario's holds it
# once, so the text mode's 400 rows fall on 480 unevenly, as on the monitor.
scale=2
[ "$scenario" = close ] && scale=1
if [ "$scale" = 2 ]; then x11_start 1280x1024 || exit 1; else x11_start 800x600 || exit 1; fi
trap cleanup EXIT

# start_program: in a session of its own, no terminal anywhere; the process
# is the program itself, so its exit code is the program's.
start_program() {
  rm -f "$work/rc"
  (
    cd "$work/cwd" || exit 1
    local fast=()
    [ "$scenario" = close ] || fast=(LD_PRELOAD="$faketime_lib" "FAKETIME=+0 x50" FAKETIME_NO_CACHE=1)
    env -u WAYLAND_DISPLAY SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" "${fast[@]}" \
      setsid "$zodaruv" </dev/null >"$work/stdout" 2>"$work/stderr" &
    echo $! >"$work/pid"
    wait $!
    echo $? >"$work/rc"
  ) &
  wait_for_file "$work/pid" 10 || return 1
  pid=$(cat "$work/pid")
}
mkdir "$work/cwd"

# screen: the window's text mode as text_mode_reader reads it now.
screen() {
  x11_screenshot "$work/shot.ppm"
  "$reader" "$work/shot.ppm" "$wx" "$wy" "$ww" "$wh" >"$work/screen"
}
row() { sed -n "s/^text $1 |\(.*\)|\$/\1/p" "$work/screen"; }
# attrs ROW FIRST COUNT: the attributes of COUNT cells from column FIRST.
attrs() { sed -n "s/^attr $1 //p" "$work/screen" | cut -d' ' -f$(($2 + 1))-$(($2 + $3)); }
# wait_row ROW TEXT [SECONDS]: until the row reads TEXT (padded to 80).
wait_row() {
  local want deadline=$((SECONDS + ${3:-30}))
  want=$(printf '%-80s' "$2")
  until screen && [ "$(row "$1")" = "$want" ]; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$pid" 2>/dev/null; then
      fail "row $1 never read '$2'; the screen:"
      grep '^text' "$work/screen" >&2
      return 1
    fi
    sleep 0.1
  done
}
# expect_row ROW TEXT: the row as read now.
expect_row() {
  local want
  want=$(printf '%-80s' "$2")
  [ "$(row "$1")" = "$want" ] || fail "row $1 reads '$(row "$1")', not '$2'"
}
expect_attrs() {  # ROW FIRST COUNT ATTR: every one of the cells' attribute
  local got want
  got=$(attrs "$1" "$2" "$3")
  want=$(printf "$4 %.0s" $(seq "$3") | sed 's/ $//')
  [ "$got" = "$want" ] || fail "row $1 columns $2+$3 have attributes '$got', not all $4"
}
# wait_cursor ROW COL: the cursor blinks, so a few screenshots may be needed.
wait_cursor() {
  local i
  for i in $(seq 40); do
    screen
    grep -qx "cursor $1 $2" "$work/screen" && return 0
    sleep 0.03
  done
  fail "the cursor was never seen at row $1, column $2 ($(grep '^cursor' "$work/screen"))"
}
find_window() {
  window=$(x11_wait_window Zodaruv 20) || return 1
  read -r wx wy ww wh < <(x11_geometry "$window")
}

# The whole screen of the calibration's report, per cell.
check_report() {
  wait_row 23 "Press any key to continue..." 150 || return 1
  screen
  for i in $(seq 0 9); do
    expect_row "$i" "please  wait...$((10 - i))"
    expect_attrs "$i" 0 6 07
  done
  expect_row 11 "        gg, man :)!"
  expect_attrs 11 8 2 01
  local coef near
  coef=$(row 13)
  # On the real clock the calibration's own waits keep it to a thousandth
  # (the clock counts hundredths); sped up, a millisecond of real scheduling
  # on a busy machine is 50 here, and only the field's place is checked.
  near='(1\.000|0\.999|1\.001)'
  [ "$scenario" = close ] || near='(0\.[89][0-9][0-9]|1\.0[0-9][0-9])'
  [[ "$coef" =~ ^\ Rerada\'s\ koef\.\ on\ your\ PC\ =\ {7}\ {5}$near\ +$ ]] ||
    fail "row 13 reads '$coef', not the coefficient $near in columns 35-44"
  expect_attrs 13 1 6 04
  expect_attrs 13 41 1 04
  expect_row 16 " Koefficient Rerada-a = it's:"
  expect_attrs 16 1 11 0e
  expect_row 17 "How does your PC faster then 'PC-Duzado' =)"
  expect_attrs 17 0 3 0f
  expect_attrs 23 0 5 07
  for i in 10 12 14 15 18 19 20 21 22 24; do expect_row "$i" ""; done
  [ "$(sed -n 's/^foreign //p' "$work/screen")" = 0 ] || fail "pixels of the window are not EGA colours"
  wait_cursor 23 28
}

check_credits() {
  wait_row 23 " For lamers. By lamers." 20 || return 1
  expect_row 22 "                                                    03-08-24-21-52"
  expect_attrs 22 52 2 07
  for i in 0 10 20 21 24; do expect_row "$i" ""; done
  wait_cursor 23 23
}

# wait_end SECONDS: the program's exit code, once it has ended.
wait_end() {
  wait_for_file "$work/rc" "$1" || {
    fail "the program did not end"
    return 1
  }
  cat "$work/rc"
}

no_tty_check() {
  local tty_nr
  tty_nr=$(awk '{print $7}' "/proc/$pid/stat")
  [ "$tty_nr" = 0 ] || fail "the program has a controlling terminal ($tty_nr)"
}

case "$scenario" in
  key | close)
    start_program || exit 1
    find_window || exit 1
    no_tty_check
    [ "$ww $wh" = "$((640 * scale)) $((480 * scale))" ] ||
      fail "the window is ${ww}x${wh}, not $((640 * scale))x$((480 * scale))"
    [ "$(x11_focused)" = "$window" ] || fail "the window does not have the keyboard focus"
    wait_row 0 "please  wait...10" 30 || exit 1
    check_report || exit 1
    [ "$scenario" = key ] && {
      # Not a key: the screen stays as it is.
      xdotool key shift
      sleep 0.3
      kill -0 "$pid" 2>/dev/null || fail "a lone Shift ended the wait"
    }
    xdotool key x
    # The same window switches to the graphics screen.
    "$picture" expect "$work" || exit 1
    deadline=$((SECONDS + 10))
    until x11_screenshot "$work/piano.shot.ppm" &&
      "$picture" compare "$work/piano.ppm" "$work/piano.shot.ppm" "$wx" "$wy" "$scale" >"$work/compare" 2>&1; do
      [ "$SECONDS" -ge "$deadline" ] && {
        fail "the piano picture never showed: $(head -c 300 "$work/compare")"
        break
      }
      sleep 0.1
    done
    [ "$(xdotool search --name '^Zodaruv$' | head -n 1)" = "$window" ] || fail "the piano is not in the same window"
    if [ "$scenario" = key ]; then
      xdotool key --delay 150 q k apostrophe semicolon
      sleep 0.3
    fi
    xdotool key Escape
    check_credits
    # The credits stay: the program has ended its work but not its window.
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "the credits did not stay on the screen"
    screen
    expect_row 23 " For lamers. By lamers."
    if [ "$scenario" = key ]; then
      xdotool key space
    else
      "$close_request" "$window"
    fi
    code=$(wait_end 10)
    [ "$code" = 0 ] || fail "exit code $code, not 0"
    [ ! -s "$work/stdout" ] || fail "standard output is not empty: $(head -c 200 "$work/stdout")"
    [ ! -s "$work/stderr" ] || fail "standard error is not empty: $(head -c 200 "$work/stderr")"
    xdotool search --name '^Zodaruv$' >/dev/null 2>&1 && fail "the window is still there after the end"
    if [ "$scenario" = key ]; then
      # Four notes, each its timer pitch, about 200 ms, in order. The clock
      # runs 50 times fast, so a millisecond of real scheduling on a busy
      # machine shows as 50 ms here; lengths to the sample are program_e2e's
      # to check, on the real clock.
      expect_notes "$analyse" "$work/audio.raw" 150 300 150 467 650 595
    fi
    ;;
  focus)
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    # Until the window manager has taken the screen, windows are not its.
    for _ in $(seq 200); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.05
    done
    xterm -title other -e sleep 600 >"$work/xterm.log" 2>&1 &
    xterm_pid=$!
    other=$(x11_wait_window other 30) || exit 1
    for run in 1 2 3 4 5; do
      # The xterm has the focus, as a user's desktop has some window's
      # before the menu entry is clicked.
      xdotool windowactivate --sync "$other" 2>/dev/null
      for _ in $(seq 100); do [ "$(x11_focused)" = "$other" ] && break; sleep 0.05; done
      [ "$(x11_focused)" = "$other" ] || fail "run $run: the xterm did not have the focus to begin with"
      start_program || exit 1
      find_window || exit 1
      # Given a moment to take it, the focus must be the window's.
      for _ in $(seq 40); do [ "$(x11_focused)" = "$window" ] && break; sleep 0.05; done
      [ "$(x11_focused)" = "$window" ] || fail "run $run: the focus stayed on $(x11_focused), not the window $window"
      # And keys typed at once reach it: Ctrl+Break ends the program.
      xdotool key ctrl+Pause
      code=$(wait_end 20)
      [ "$code" = 255 ] || fail "run $run: Ctrl+Break ended the program with $code, not 255"
      pid=""
    done
    # From a terminal the piano's window takes the keyboard from it: the
    # program in the xterm, the key that goes on typed there, as a user would
    # go on typing until the window is up.
    for run in 6 7 8; do
      rm -f "$work/rc"
      xterm -title term -e sh -c "cd '$work/cwd' && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='$work/audio.raw' \
        LD_PRELOAD='$faketime_lib' FAKETIME='+0 x50' FAKETIME_NO_CACHE=1 '$zodaruv'; echo \$? > '$work/rc'" &
      term_pid=$!
      term=$(x11_wait_window term 30) || exit 1
      xdotool windowactivate --sync "$term" 2>/dev/null
      deadline=$((SECONDS + 30))
      until window=$(xdotool search --onlyvisible --name '^Zodaruv$' 2>/dev/null | head -n 1) && [ -n "$window" ]; do
        [ "$SECONDS" -ge "$deadline" ] && {
          fail "run $run: the piano's window never opened"
          exit 1
        }
        xdotool key x
        sleep 0.3
      done
      for _ in $(seq 40); do [ "$(x11_focused)" = "$window" ] && break; sleep 0.05; done
      [ "$(x11_focused)" = "$window" ] || fail "run $run: the focus stayed on $(x11_focused), not the piano's window $window"
      xdotool key Escape
      code=$(wait_end 20)
      [ "$code" = 0 ] || fail "run $run: the program in the xterm ended with $code, not 0"
      wait "$term_pid" 2>/dev/null
    done
    ;;
  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac

finish

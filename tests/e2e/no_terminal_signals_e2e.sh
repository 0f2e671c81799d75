#!/usr/bin/env bash
# Started with no terminal (as from a menu: its own session, the window
# holding the text screens), the program meets the signals a terminal would
# have answered for it: SIGTERM, SIGHUP and SIGQUIT end it by that signal
# once what it records is saved (the --record file is whole, its header's
# sizes those of the file), and SIGINT is the break (exit code 255).
# Usage: no_terminal_signals_e2e.sh ZODARUV
set -uo pipefail
program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
source "$here/../support/check_lib.sh"
source "$here/../support/x11_lib.sh"
work=$(mktemp -d)
trap remove_work EXIT
x11_start 800x600 || give_up

for sig in TERM HUP QUIT INT; do
  run=$work/$sig
  mkdir -p "$run"
  (
    cd "$run" || exit 1
    # A background job of a script has SIGINT and SIGQUIT ignored, which
    # the program would keep; a menu's start does not.
    env --default-signal=INT,QUIT -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy LD_PRELOAD="$faketime_lib" "FAKETIME=+0 x5" FAKETIME_NO_CACHE=1 \
      setsid "$program" --record "$run/played.wav" </dev/null >"$run/stdout" 2>"$run/stderr" &
    echo $! >"$run/pid"
    wait $!
    echo $? >"$run/rc"
  ) &
  wait_for_file "$run/pid" 10 || give_up
  pid=$(cat "$run/pid")
  window=$(x11_wait_window Zodaruv 20) || { fail "SIG$sig: no window"; kill -KILL "$pid"; continue; }
  # Some of the calibration's silence recorded first.
  sleep 1
  kill -"$sig" "$pid"
  if ! wait_for_file "$run/rc" 20; then
    fail "SIG$sig: the program did not end"
    kill -KILL "$pid" 2>/dev/null
    continue
  fi
  want=$((128 + $(kill -l "$sig")))
  [ "$sig" = INT ] && want=255
  expect_eq "SIG$sig: exit code" "$(cat "$run/rc")" "$want"
  size=$(stat -c %s "$run/played.wav" 2>/dev/null || echo 0)
  u32() { od -An -tu4 -j "$1" -N4 "$run/played.wav" | tr -d ' '; }
  expect_eq "SIG$sig: the recording's RIFF size is the file's" "$(u32 4)" $((size - 8))
  expect_eq "SIG$sig: the recording's data size is the file's" "$(u32 40)" $((size - 44))
  # At 5 times the clock's speed the calibration's second is five of sound;
  # the break waits for the end of the 10-second wait it came in.
  seconds='^[3-9]$'
  [ "$sig" = INT ] && seconds='^([3-9]|1[0-9])$'
  expect_match "SIG$sig: seconds of it recorded" "$(((size - 44) / 96000))" "$seconds"
done
finish

#!/usr/bin/env bash
# Nothing sets the environment once the program's threads run, neither its
# own code nor any library it loads: the whole program, calibration, report,
# piano with notes and credits, under each sound server the speaker can use,
# with a preloaded guard noting every setenv, putenv, unsetenv or clearenv
# made while more than one thread exists. (A setenv then may move the
# environment's table under another thread's getenv.)
# Usage: environment_e2e.sh ZODARUV GUARD.so
set -uo pipefail
program=$(realpath "$1")
guard=$(realpath "$2")
[ -f "$guard" ] || { echo "FAIL: no guard library at $2"; exit 1; }
here=$(dirname "$(realpath "$0")")
source "$here/../support/check_lib.sh"
source "$here/../support/tmux_lib.sh"
source "$here/../support/x11_lib.sh"
source "$here/../support/pulse_lib.sh"
work=$(mktemp -d)
trap remove_work EXIT

one_run() {  # SERVER: pulseaudio, pipewire, pipewire-native or none
  local server=$1 run=$work/$1
  mkdir -p "$run"
  if [ "$server" != none ]; then pulse_start "$server" || { fail "$server: the server did not start"; return; }; fi
  x11_start 800x600 || { fail "$server: no Xvfb"; return; }
  {
    echo "cd '$run' || exit 1"
    printf '%s' "env"
    printf ' %q' "ZODARUV_ENVIRONMENT_LOG=$run/calls.txt" "LD_PRELOAD=$guard $faketime_lib" "FAKETIME=+0 x50" \
      FAKETIME_NO_CACHE=1 "$program"
    echo ' > out.txt 2> err.txt'
    echo 'echo $? > rc'
    echo 'exec sleep 600'
  } >"$run/run.sh"
  tmux_start 80 25 "bash '$run/run.sh'"
  if tmux_wait_for "Press any key to continue..." 60 >/dev/null; then
    tmux_keys x
    if x11_wait_window Zodaruv 30 >/dev/null; then
      sleep 0.3
      xdotool key --delay 250 q w e Escape
      wait_for_file "$run/rc" 20 || fail "$server: the program did not end"
    else
      fail "$server: no piano window"
    fi
  else
    fail "$server: no report"
  fi
  expect_eq "$server: ended after the credits" "$(cat "$run/rc" 2>/dev/null)" 0
  expect_eq "$server: nothing set the environment once threads ran" "$(cat "$run/calls.txt" 2>/dev/null)" loaded
  tmux_cleanup
  x11_cleanup
  [ "$server" != none ] && pulse_cleanup
}

for server in none pulseaudio pipewire pipewire-native; do one_run "$server"; done
finish

#!/usr/bin/env bash
# The whole program meeting faults from outside while its window is open, in
# an 80x25 tmux pane with its window on a private Xvfb and its clock sped up
# by libfaketime for the calibration: whatever ends it, the pane's terminal
# modes are as before, the cursor shown, and the exit code and standard error
# say how it ended.
# Usage: faults_e2e.sh ZODARUV SCENARIO [RUNS PARALLEL]
#   SCENARIO: closing | server_killed | server_shutdown | server_killed_playing
#             | windowclose | windowkill | remap | alt_bracket_held | sigusr1
#             | sigpipe | sigsegv | held_at_open | held_at_focus
#   RUNS runs of it (1), PARALLEL at a time (1); with more than one run every
#   core is kept busy meanwhile, so that races show.
# KEEP_WORK=1 keeps the work folder for a look.
set -uo pipefail
program=$(realpath "$1")
scenario=$2
here=$(dirname "$(realpath "$0")")
source "$here/../support/check_lib.sh"
source "$here/../support/tmux_lib.sh"
source "$here/../support/x11_lib.sh"
source "$here/../support/busy_lib.sh"
source "$here/../support/pool_lib.sh"
work=$(mktemp -d)

# One run of the program in its own tmux server and Xvfb, in folder $run.
# Checks print "FAIL: ..." lines into $run/failures.
start_run() {
  run=$1
  mkdir -p "$run"
  check_log=$run/failures
  : >"$check_log"
  {
    echo "cd '$run' || exit 1"
    echo 'ulimit -c 0'
    echo "while [ ! -f go ]; do sleep 0.02; done; . ./go"
    echo 'stty -g > before'
    printf '%s' "bash -c 'echo \$\$ > program.pid; exec \"\$@\"' program env"
    printf ' %q' SDL_AUDIODRIVER=dummy COLORTERM=truecolor "LD_PRELOAD=$faketime_lib" "FAKETIME=+0 x50" \
      FAKETIME_NO_CACHE=1 "$program"
    echo ' > out.txt 2> err.txt'
    echo 'echo $? > rc'
    echo 'stty -g > after'
    echo 'exec sleep 600'
  } >"$run/run.sh"
  tmux_start 80 25 "bash '$run/run.sh'"
  x11_start 800x600 || return 1
  trap 'end_run' EXIT
  # Whole or not at all: the pane starts as soon as the file is there.
  echo "export DISPLAY=$DISPLAY" >"$run/go.part" && mv "$run/go.part" "$run/go"
}

end_run() {
  [ -s "$run/program.pid" ] && kill -KILL "$(cat "$run/program.pid")" 2>/dev/null
  x11_cleanup
  tmux_cleanup
}

# Up to the piano's window, focused; prints its id. A wait that times out
# is named in $run/unreached.
reach_piano() {
  tmux_wait_for "Press any key to continue..." 60 >/dev/null ||
    { echo "the report's prompt never showed (60 s)" >"$run/unreached"; return 1; }
  tmux_keys x
  local window
  window=$(x11_wait_window Zodaruv 30 2>/dev/null) ||
    { echo "no window named Zodaruv was mapped (30 s after the key)" >"$run/unreached"; return 1; }
  local deadline=$((SECONDS + 10))
  until [ "$(x11_focused 2>/dev/null)" = "$window" ]; do
    [ "$SECONDS" -ge "$deadline" ] &&
      { echo "the window was mapped but never focused (10 s)" >"$run/unreached"; return 1; }
    sleep 0.02
  done
  echo "$window"
}

# Whether the program is still there, or how it ended: a crash, a hang and a
# refusal to start look alike from the pane alone.
program_state() {
  local pid
  pid=$(cat "$run/program.pid" 2>/dev/null)
  if [ -s "$run/rc" ]; then
    local rc
    rc=$(cat "$run/rc")
    if [ "$rc" -gt 128 ]; then echo "the program ended with exit code $rc (SIG$(kill -l $((rc - 128))))"; else echo "the program ended with exit code $rc"; fi
  elif [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    echo "the program is still running (state $(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null))"
  else
    echo "the program never started"
  fi
}

expect_ended() {  # EXIT_CODE: the end, with the terminal as it was
  if ! wait_for_file "$run/after" 20 2>/dev/null; then
    fail "the program did not end: $(program_state); the pane shows: $(tmux_capture | tr -s ' \n' ' ')"
    return
  fi
  local rc
  rc=$(cat "$run/rc")
  [ "$rc" = "$1" ] || fail "exit code $rc, not $1; stderr: $(head -c 300 "$run/err.txt")"
  cmp -s "$run/before" "$run/after" || fail "stty -g differs: $(cat "$run/before") -> $(cat "$run/after")"
  [ "$(tmux_format '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden afterwards"
  [ "$(tmux_format '#{wrap_flag}')" = 1 ] || fail "autowrap is off afterwards"
  [ ! -s "$run/out.txt" ] || fail "standard output: $(head -c 200 "$run/out.txt")"
}

expect_credits() {  # EXTRA: characters the terminal may have echoed after the end
  [ "$(tmux_row 22)" = "                                                    03-08-24-21-52" ] ||
    fail "row 22 reads '$(tmux_row 22)'"
  local echoed=${1:+[$1]*}
  [[ "$(tmux_row 23)" =~ ^" For lamers. By lamers."$echoed$ ]] || fail "row 23 reads '$(tmux_row 23)'"
}

# The display gone: as a break ends the program, with one line saying why.
expect_lost() {  # PATTERN the line must match
  expect_ended 255
  local lines
  lines=$(wc -l <"$run/err.txt")
  [ "$lines" = 1 ] || fail "$lines lines on standard error, not one: $(head -c 400 "$run/err.txt")"
  grep -Eq "$1" "$run/err.txt" || fail "standard error does not say '$1': $(head -c 300 "$run/err.txt")"
}

report() {  # NAME: the run's failures, if any, and its status
  if [ -s "$run/failures" ]; then
    echo "--- $1: FAILED"
    cat "$run/failures"
    echo "--- the pane:"
    tmux_capture 2>/dev/null
    return 1
  fi
  echo "ok: $1"
}

program_pid() { wait_for_file "$run/program.pid" 10 && cat "$run/program.pid"; }

# One run of the scenario, in a subshell of its own so that its servers and
# traps are its own.
one_run() {
  local name="$scenario $1"
  start_run "$work/run$1" || {
    echo "FAIL: $name: could not start"
    return 1
  }
  local window pid
  # Ctrl+Break held down on the display before the window opens, past the
  # server's repeat delay: none of its repeats is a press.
  if [ "$scenario" = held_at_open ]; then
    tmux_wait_for "Press any key to continue..." 60 >/dev/null
    xdotool keydown ctrl+Pause
  fi
  if ! window=$(reach_piano); then
    fail "the piano never came: $(cat "$run/unreached" 2>/dev/null); $(program_state);" \
      "stderr: $(head -c 300 "$run/err.txt"); the pane: $(tmux_capture | tr -s ' \n' ' ')"
    report "$name"
    return
  fi
  pid=$(program_pid)
  case "$scenario" in
    server_killed)
      kill -KILL "$X11_LIB_PID"
      expect_lost "display.*went away"
      ;;
    server_shutdown)
      kill -TERM "$X11_LIB_PID"
      expect_lost "display.*went away"
      ;;
    server_killed_playing)
      # While notes redraw the window, so that the connection may be found
      # dead by a write as well as by a read.
      xdotool key --delay 8 q w e r t y u i o p q w e r t y u i o p &
      sleep 0.0$((RANDOM % 9 + 1))
      kill -KILL "$X11_LIB_PID"
      wait
      expect_lost "display.*went away"
      ;;
    windowkill)
      # XKillClient cuts the connection while the server stays.
      xdotool windowkill "$window"
      expect_lost "window was killed by another program"
      ;;
    windowclose)
      xdotool windowclose "$window"
      expect_lost "window was destroyed"
      ;;
    remap)
      # Hidden and shown again, as a window manager's minimise does; then
      # focused as a click would, played on and ended as usual.
      xdotool windowunmap --sync "$window"
      sleep 0.2
      xdotool windowmap --sync "$window"
      xdotool windowfocus --sync "$window"
      sleep 0.2
      xdotool key --delay 20 q w Escape
      expect_ended 0
      expect_credits ""
      [ ! -s "$run/err.txt" ] || fail "standard error: $(head -c 300 "$run/err.txt")"
      ;;
    alt_bracket_held)
      # Alt+] gives the scan code 27, which ends the piano as Esc does, and
      # stays down while the window closes.
      xdotool keydown alt+bracketright
      wait_for_file "$run/rc" 20
      sleep 0.3
      xdotool keyup alt+bracketright 2>/dev/null
      expect_ended 0
      expect_credits ""
      [ ! -s "$run/err.txt" ] || fail "standard error: $(head -c 300 "$run/err.txt")"
      ;;
    held_at_open)
      sleep 1
      xdotool keyup Pause ctrl
      sleep 0.2
      xdotool key --delay 20 q w Escape
      expect_ended 0
      expect_credits ""
      [ ! -s "$run/err.txt" ] || fail "standard error: $(head -c 300 "$run/err.txt")"
      ;;
    held_at_focus)
      # Ctrl+Break held down while another window has the keyboard, the
      # focus then given back: the server's repeats of it are no presses.
      # Pressed anew it breaks as ever.
      # The root's focus gives keys to the window under the pointer: the
      # pointer goes off the window first.
      xdotool mousemove 799 599
      xdotool windowfocus --sync "$(xwininfo -root | awk '/Window id:/ { print $4 }')"
      xdotool keydown ctrl+Pause
      sleep 0.2
      xdotool windowfocus --sync "$window"
      sleep 1
      xdotool keyup Pause ctrl
      sleep 0.2
      kill -0 "$pid" 2>/dev/null || fail "a key held since before the focus ended the program"
      xdotool key q ctrl+Pause
      expect_ended 255
      ;;
    sigusr1 | sigpipe | sigsegv)
      local sig=${scenario#sig}
      sig=${sig^^}
      kill -"$sig" "$pid"
      expect_ended $((128 + $(kill -l "$sig")))
      ;;
    closing)
      # Notes played from the window, then keys typed in the terminal around
      # the moment Esc in the window closes it.
      xdotool key --delay 20 q w e
      (
        for _ in 1 2 3 4 5 6 7 8; do
          tmux_keys 1
          sleep 0.01
        done
      ) &
      local typist=$!
      sleep 0.0$((RANDOM % 6))
      xdotool key Escape
      wait "$typist"
      expect_ended 0
      expect_credits "1"
      [ ! -s "$run/err.txt" ] || fail "standard error: $(head -c 300 "$run/err.txt")"
      ;;
    *)
      echo "unknown scenario $scenario" >&2
      exit 2
      ;;
  esac
  report "$name"
}

trap remove_work EXIT

runs=${3:-1}
parallel=${4:-1}
if [ "$runs" -gt 1 ]; then
  # Every core busy, so that the program's threads are preempted at any
  # moment, as on a loaded desktop.
  busy_start 5
fi
# In a subshell of its own, its exit trap ending the run into its report.
reported_run() { (one_run "$1") >"$work/report$1" 2>&1; }
pool_run "$parallel" reported_run $(seq "$runs")
cat "$work"/report*
echo "$scenario: $pool_failed of $runs runs failed"
[ "$pool_failed" -eq 0 ]

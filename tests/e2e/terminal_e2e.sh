#!/usr/bin/env bash
# The program on a real terminal: an 80x25 tmux pane, its clock sped up by
# libfaketime (preloaded into the program alone, so its exit code and its
# break are its own).
# Usage: terminal_e2e.sh PROGRAM SCENARIO
#   SCENARIO: report | colours16 | break | signals | suspend | stopped_calibration
#             | typeahead | chatter | hangup | no_tty | clock_set
# KEEP_WORK=1 keeps the work folder (modes, exit code, output) for a look.
set -uo pipefail
program=$(realpath "$1")
scenario=$2
here=$(dirname "$(realpath "$0")")
source "$here/../support/check_lib.sh"
source "$here/../support/tmux_lib.sh"

check_name=$scenario
show_on_failure() {
  echo "--- the pane:"
  tmux_capture 2>/dev/null
}

work=$(mktemp -d)
cleanup() {
  tmux_cleanup
  # A program that outlived a failed check must not linger.
  [ -s "$work/program.pid" ] && kill -KILL "$(cat "$work/program.pid")" 2>/dev/null
  remove_work
}

# The wrapper the pane runs: the terminal's modes before and after, the
# program's exit code, its standard output and error kept apart.
# write_wrapper SPEED [env assignments or -u NAME ...]
#   SPEED: how many times faster the program's clocks run, or "wall": the
#   real clock, with the wall clock alone moved by what $work/wall_clock says.
write_wrapper() {
  local speed=$1
  shift
  local clock=("FAKETIME=+0 x$speed")
  [ "$speed" = wall ] && clock=("FAKETIME_TIMESTAMP_FILE=$work/wall_clock" FAKETIME_DONT_FAKE_MONOTONIC=1)
  {
    echo "cd '$work'"
    echo 'ulimit -c 0'
    echo 'stty -g > before'
    # The inner shell becomes the program, so its pid is the program's.
    printf '%s' "bash -c 'echo \$\$ > program.pid; exec \"\$@\"' program env -u DISPLAY -u WAYLAND_DISPLAY"
    printf ' %q' "$@" "LD_PRELOAD=$faketime_lib" "${clock[@]}" FAKETIME_NO_CACHE=1 "$program"
    echo ' > out.txt 2> err.txt'
    echo 'echo $? > rc'
    echo 'stty -g > after'
    # The pane stays for the test to look at; the server's end takes it down.
    echo 'exec sleep 600'
  } >"$work/run.sh"
}

start_wrapper() {
  tmux_start 80 25 "bash '$work/run.sh'"
  trap cleanup EXIT
}

program_pid() {
  wait_for_file "$work/program.pid" 10 && cat "$work/program.pid"
}

expect_restored() {  # the user's terminal as it was, cursor shown, autowrap on
  wait_for_file "$work/after" 20
  expect_eq "stty -g the same before and after" "$(cat "$work/after" 2>/dev/null)" "$(cat "$work/before")"
  expect_eq "cursor visible afterwards" "$(tmux_format '#{cursor_flag}')" 1
  expect_eq "autowrap on afterwards" "$(tmux_format '#{wrap_flag}')" 1
}

# expect_colour WHAT ROW SGR TEXT: TEXT on ROW is written in SGR's foreground
# (tmux puts the background's sequence after it).
expect_colour() {
  expect_match "$1" "$(tmux_row "$2" -e)" $'\e\\['"$3"$'m(\e\\[4[0-9;]*m)?[^\e]*'"$4"
}

expect_stdout_empty() {
  expect_eq "standard output stays empty" "$(stat -c %s "$work/out.txt")" 0
}

case "$scenario" in
  report)
    write_wrapper 50 COLORTERM=truecolor
    start_wrapper
    pid=$(program_pid)
    tmux_wait_for "Press any key to continue..." 40 || give_up
    for i in 0 1 2 3 4 5 6 7 8 9; do
      expect_eq "row $i" "$(tmux_row $i)" "please  wait...$((10 - i))"
    done
    expect_eq "row 11" "$(tmux_row 11)" "        gg, man :)!"
    row13=$(tmux_row 13)
    expect_match "row 13 with the coefficient in columns 35-44" "$row13" \
      "^ Rerada's koef. on your PC =       ( {5}[01]\.[0-9]{3})$"
    expect_match "coefficient near 1" "$row13" "(0\.9[5-9][0-9]|1\.0[0-4][0-9])$"
    expect_eq "row 16" "$(tmux_row 16)" " Koefficient Rerada-a = it's:"
    expect_eq "row 17" "$(tmux_row 17)" "How does your PC faster then 'PC-Duzado' =)"
    expect_eq "row 23" "$(tmux_row 23)" "Press any key to continue..."
    for i in 10 12 14 15 18 19 20 21 22 24; do expect_eq "row $i empty" "$(tmux_row $i)" ""; done
    # The colours as tmux keeps them, exact EGA values.
    expect_colour "countdown light grey" 0 "38;2;170;170;170" "please  wait...10"
    expect_match "countdown on black" "$(tmux_row 0 -e)" "48;2;0;0;0m"
    expect_colour "row 11 blue" 11 "38;2;0;0;170" "gg, man"
    expect_colour "row 13 red" 13 "38;2;170;0;0" "Rerada's koef"
    expect_colour "row 16 yellow" 16 "38;2;255;255;85" "Koefficient"
    expect_colour "row 17 white" 17 "38;2;255;255;255" "How does"
    expect_colour "row 23 light grey" 23 "38;2;170;170;170" "Press any key"
    expect_eq "cursor after the prompt" "$(tmux_format '#{cursor_x},#{cursor_y}')" "28,23"
    expect_eq "cursor visible" "$(tmux_format '#{cursor_flag}')" 1
    expect_eq "autowrap off while running" "$(tmux_format '#{wrap_flag}')" 0
    expect_stdout_empty
    # A key at the prompt: the program goes on to the piano screen, which has
    # no display here; whatever way it ends, the terminal must come back.
    tmux_keys x
    wait_for_file "$work/rc" 3 2>/dev/null || kill -TERM "$pid" 2>/dev/null
    expect_restored
    expect_stdout_empty
    ;;

  colours16)
    write_wrapper 50 -u COLORTERM
    start_wrapper
    pid=$(program_pid)
    tmux_wait_for "Press any key to continue..." 40 || give_up
    expect_colour "countdown light grey" 0 "37" "please  wait...10"
    expect_match "countdown on black" "$(tmux_row 0 -e)" $'\e\\[40m'
    expect_colour "row 11 blue" 11 "34" "gg, man"
    expect_colour "row 13 red" 13 "31" "Rerada's koef"
    expect_colour "row 16 yellow (bright)" 16 "93" "Koefficient"
    expect_colour "row 17 white (bright)" 17 "97" "How does"
    kill -TERM "$pid"
    expect_restored
    ;;

  break)
    write_wrapper 10 COLORTERM=truecolor
    start_wrapper
    tmux_wait_for "please  wait...10" 20 || give_up
    # Ctrl+C in the middle of the second wait: noticed once its line is out.
    tmux_keys C-c
    wait_for_file "$work/rc" 20
    expect_eq "exit code after the break" "$(cat "$work/rc")" 255
    expect_eq "row 1 is the next countdown line" "$(tmux_row 1)" "please  wait...9"
    expect_eq "row 2 is ^C" "$(tmux_row 2)" "^C"
    expect_eq "nothing after it" "$(tmux_capture -S 3 | tr -d '\n')" ""
    expect_eq "cursor on the row after ^C" "$(tmux_format '#{cursor_x},#{cursor_y}')" "0,3"
    expect_restored
    expect_stdout_empty
    ;;

  signals)
    for sig in TERM HUP QUIT; do
      write_wrapper 10 COLORTERM=truecolor
      rm -f "$work/rc" "$work/after" "$work/program.pid"
      start_wrapper
      pid=$(program_pid)
      tmux_wait_for "please  wait...10" 20 || give_up
      kill -"$sig" "$pid"
      wait_for_file "$work/rc" 10
      expect_eq "SIG$sig: the program dies of it" "$(cat "$work/rc")" $((128 + $(kill -l "$sig")))
      expect_eq "SIG$sig: the screen is not cleared" "$(tmux_row 0)" "please  wait...10"
      expect_restored
      expect_stdout_empty
      tmux_cleanup
    done
    ;;

  suspend)
    # Ctrl+Z needs a shell with job control.
    write_wrapper 10 COLORTERM=truecolor
    tmux_start 80 25 "env PS1='$ ' bash --norc --noprofile -i"
    trap cleanup EXIT
    tmux_wait_for '$' 10 || give_up
    tty=$(tmux_format '#{pane_tty}')
    cooked=$(stty -F "$tty" -g)
    tmux_keys "bash '$work/run.sh'" Enter
    tmux_wait_for "please  wait...10" 20 || give_up
    expect_match "raw mode while running" "$(stty -F "$tty" -a)" "-icanon.*-echo "
    tmux_keys C-z
    tmux_wait_for "Stopped" 10 || give_up
    expect_eq "suspended: the shell's modes" "$(stty -F "$tty" -g)" "$cooked"
    expect_eq "suspended: autowrap on" "$(tmux_format '#{wrap_flag}')" 1
    tmux_keys "fg" Enter
    # The console comes back as it was, the shell's lines painted over.
    tmux_wait_for "please  wait...9" 20 || give_up
    expect_eq "resumed: row 0 repainted" "$(tmux_row 0)" "please  wait...10"
    expect_eq "resumed: row 1 goes on" "$(tmux_row 1)" "please  wait...9"
    expect_eq "resumed: the shell's lines are gone" "$(tmux_capture -S 2 | tr -d '\n')" ""
    expect_match "resumed: raw mode again" "$(stty -F "$tty" -a)" "-icanon.*-echo "
    expect_eq "resumed: autowrap off again" "$(tmux_format '#{wrap_flag}')" 0
    tmux_keys C-c
    wait_for_file "$work/rc" 20
    expect_eq "exit code after the break" "$(cat "$work/rc")" 255
    expect_restored
    ;;

  stopped_calibration)
    # Stopped twice in the calibration, each time for longer than a whole
    # 10-second wait of its sped-up clock: by Ctrl+Z from a shell, and by
    # SIGSTOP from outside. Neither stop counts: the coefficient is 1.
    write_wrapper 20 COLORTERM=truecolor
    tmux_start 80 25 "env PS1='$ ' bash --norc --noprofile -i"
    trap cleanup EXIT
    tmux_wait_for '$' 10 || give_up
    tmux_keys "bash '$work/run.sh'" Enter
    tmux_wait_for "please  wait...10" 20 || give_up
    tmux_keys C-z
    tmux_wait_for "Stopped" 10 || give_up
    sleep 1
    tmux_keys "fg" Enter
    tmux_wait_for "please  wait...8" 20 || give_up
    pid=$(program_pid)
    kill -STOP "$pid"
    sleep 1
    kill -CONT "$pid"
    tmux_wait_for "Press any key to continue..." 40 || give_up
    tmux_row 13
    expect_match "the coefficient is 1" "$(tmux_row 13)" "(0\.99[0-9]|1\.00[0-9]|1\.010)$"
    tmux_keys C-c
    wait_for_file "$work/rc" 20
    expect_restored
    ;;

  clock_set)
    # The wall clock set 30 s ahead during the calibration, as NTP does just
    # after login, while the monotonic clock runs on: on the real clock,
    # since libfaketime can then change only the wall clock. The waits are
    # timed as before and the coefficient stays 1.
    echo "+0" >"$work/wall_clock"
    write_wrapper wall COLORTERM=truecolor
    start_wrapper
    tmux_wait_for "please  wait...9" 30 || give_up
    echo "+30" >"$work/wall_clock"
    tmux_wait_for "Press any key to continue..." 120 || give_up
    tmux_row 13
    expect_match "the coefficient is 1" "$(tmux_row 13)" "(0\.99[89]|1\.00[0-2])$"
    tmux_keys C-c
    wait_for_file "$work/rc" 20
    expect_restored
    expect_stdout_empty
    ;;

  typeahead)
    # Keys typed ahead during the calibration: the first answers the
    # report's prompt, the piano ends at once with no display, and the rest
    # go back to the terminal for the shell, which runs them.
    write_wrapper 20 COLORTERM=truecolor
    sed -i '$d' "$work/run.sh"  # the shell, not the wrapper, reads what comes next
    tmux_start 80 25 "env PS1='$ ' bash --norc --noprofile -i"
    trap cleanup EXIT
    tmux_wait_for '$' 10 || give_up
    tmux_keys "bash '$work/run.sh'" Enter
    tmux_wait_for "please  wait...10" 20 || give_up
    tmux_keys x
    tmux_keys -l "echo ta-$((6 * 7))"  # within the 15-key buffer, the prompt's key too
    tmux_keys Enter
    wait_for_file "$work/rc" 20 || give_up
    expect_eq "the piano ended for want of a display" "$(cat "$work/rc")" 1
    if [ "$(cat /proc/sys/dev/tty/legacy_tiocsti 2>/dev/null || echo 1)" = 0 ]; then
      # The kernel forbids giving keys back: they are lost, nothing else.
      sleep 1
      expect_eq "no key given back where the kernel forbids it" "$(tmux_capture | grep -c '^ta-42$')" 0
    else
      tmux_wait_for "ta-42" 10
      expect_eq "the shell ran the keys typed ahead, once" "$(tmux_capture | grep -c '^ta-42$')" 1
    fi
    expect_eq "stty -g the same before and after" "$(cat "$work/after" 2>/dev/null)" "$(cat "$work/before")"
    ;;

  chatter)
    # Standard error is the terminal, and a library talks on it (the sound
    # server's, told to log): nothing of it shows on the calibration's
    # screen; all of it comes once the terminal is given back, after ^C.
    write_wrapper 10 COLORTERM=truecolor PULSE_LOG=4 PULSE_LOG_TARGET=stderr
    sed -i 's/ 2> err.txt$//' "$work/run.sh"
    start_wrapper
    tmux_wait_for "please  wait...9" 20 || give_up
    expect_eq "only the countdown on the screen" "$(tmux_capture | tr -s '\n' '|')" "please  wait...10|please  wait...9|"
    tmux_keys C-c
    wait_for_file "$work/rc" 20 || give_up
    expect_eq "exit code after the break" "$(cat "$work/rc")" 255
    # They may be more than the pane holds: what is left is theirs alone.
    after=$(tmux_capture | tr -s '\n' '|')
    expect_match "the library's lines come after the program's" "$after" "Trying to connect"
    expect_eq "none of the program's after them" "$(grep -c 'Trying to connect.*please' <<<"$after")" 0
    expect_restored
    ;;

  hangup)
    # The terminal goes away under a session leader that outlives its hangup:
    # the program must not linger on it.
    write_wrapper 10 COLORTERM=truecolor
    sed -i '1i trap "echo hup > leader_hup" HUP' "$work/run.sh"
    tmux_start 80 25 "exec bash '$work/run.sh'"
    trap cleanup EXIT
    tmux_wait_for "please  wait...10" 20 || give_up
    tmux_cmd kill-server
    wait_for_file "$work/rc" 10
    expect_eq "the program dies of the hangup" "$(cat "$work/rc" 2>/dev/null)" 129
    expect_eq "the session leader lived on" "$(cat "$work/leader_hup" 2>/dev/null)" hup
    ;;

  no_tty)
    # Neither a terminal nor a display: one line that says both.
    setsid -w env -u DISPLAY -u WAYLAND_DISPLAY "$program" </dev/null >"$work/out.txt" 2>"$work/err.txt"
    rc=$?
    expect_eq "exit code" "$rc" 1
    expect_eq "one line on standard error" "$(wc -l <"$work/err.txt")" 1
    expect_match "it says there is neither" "$(cat "$work/err.txt")" \
      "^zodaruv: neither a terminal nor a display to run on: .*terminal.*display"
    expect_stdout_empty
    rm -rf "$work"
    ;;

  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
finish

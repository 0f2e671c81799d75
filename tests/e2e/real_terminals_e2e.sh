#!/usr/bin/env bash
# The terminal's keys and modes in real terminal emulators: xterm in its
# default configuration and rxvt-unicode under a private Xvfb, keys typed
# into their window with XTEST as a user's would be; and tmux for a key's
# bytes split by a slow link and for a suspend with the piano's window open.
# Usage: real_terminals_e2e.sh SCENARIO KEY_PROBE ZODARUV AUDIO_ANALYSE
#   SCENARIO: xterm_keys | urxvt_keys | xterm_program | urxvt_program |
#             tmux_keys | split_sequence | suspend_window
# KEEP_WORK=1 keeps the work folder for a look.
set -uo pipefail
scenario=$1
probe=$(realpath "$2")
program=$(realpath "$3")
analyse=$(realpath "$4")
here=$(dirname "$(realpath "$0")")
source "$here/../support/check_lib.sh"
source "$here/../support/tmux_lib.sh"
source "$here/../support/x11_lib.sh"

check_name=$scenario

work=$(mktemp -d)
cleanup() {
  [ -s "$work/program.pid" ] && kill -KILL "$(cat "$work/program.pid")" 2>/dev/null
  [ -n "${terminal_pid:-}" ] && kill "$terminal_pid" 2>/dev/null
  x11_cleanup
  tmux_cleanup
  remove_work
}
trap cleanup EXIT

# What the program runs with: the probe on the real clock, or the program
# with its 100 s calibration sped up fifty times, its sound on the disk.
probe_command() { printf '%q ' "$probe" "$work/codes"; }
program_command() {
  printf '%q ' env "LD_PRELOAD=$faketime_lib" "FAKETIME=+0 x50" FAKETIME_NO_CACHE=1 \
    SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$work/audio.raw" "$program"
}

# The script the terminal runs: its modes (stty, and the private modes it
# reports) before and after the command, the command's exit code, then the
# screen sent to the print pipe, and it stays open for the test to look.
# tmux answers no mode requests: there ASK_MODES is "no", the waits saved.
write_wrapper() { # COMMAND [ASK_MODES]
  local ask_modes=${2:-yes}
  cat >"$work/print.sh" <<PRINT
#!/bin/sh
cat >"$work/screen.tmp" && mv "$work/screen.tmp" "$work/screen"
PRINT
  chmod +x "$work/print.sh"
  cat >"$work/run.sh" <<RUN
cd "$work" || exit 1
# DECRQM of the cursor, autowrap and xterm's Alt modes, one reply a line.
modes() {
  [ $ask_modes = yes ] || return 0
  local saved r m
  saved=\$(stty -g)
  stty raw -echo
  for m in 25 7 1036 1039; do
    printf '\\e[?%s\$p' "\$m" >/dev/tty
    r=
    IFS= read -r -t 2 -d y r
    r=\${r#*\\?}
    printf '%s\\n' "\${r%\\$}"
  done >"\$1"
  # Where the cursor was left, as row;column from 1.
  printf '\\e[6n' >/dev/tty
  r=
  IFS= read -r -t 2 -d R r
  printf '%s\\n' "\${r#*[}" >"\$1.cursor"
  stty "\$saved"
}
stty -g >stty.before
modes modes.before
echo go >ready
bash -c 'echo \$\$ >program.pid; exec "\$@"' run $1 >out.txt 2>err.txt
echo \$? >rc.tmp
stty -g >stty.after
modes modes.after
mv rc.tmp rc
printf '\\e[i'
exec sleep 600
RUN
}

# start_terminal xterm|urxvt [resources...]: the terminal, 80x25, running
# the wrapper; its window focused, so that XTEST keys go to it.
start_terminal() {
  local kind=$1
  shift
  local options=(-title e2e-terminal -geometry 80x25)
  for resource in "$@"; do options+=(-xrm "$resource"); done
  case "$kind" in
    xterm) options+=(-xrm "XTerm*printerCommand: $work/print.sh" -xrm "XTerm*printAttributes: 0") ;;
    urxvt) options+=(-xrm "URxvt.print-pipe: $work/print.sh") ;;
  esac
  rm -f "$work/ready" "$work/rc" "$work/screen" "$work/codes" "$work/program.pid"
  "$kind" "${options[@]}" -e bash "$work/run.sh" </dev/null >"$work/terminal.log" 2>&1 &
  terminal_pid=$!
  terminal_window=$(x11_wait_window e2e-terminal 20) || give_up
  wait_for_file "$work/ready" 20 || give_up
  focus_terminal
}

focus_terminal() {
  xdotool windowfocus --sync "$terminal_window"
  sleep 0.3
}

stop_terminal() {
  kill "$terminal_pid" 2>/dev/null
  wait "$terminal_pid" 2>/dev/null
  terminal_pid=
}

# The terminal as the user had it, once the command has ended with code.
expect_restored() { # WHAT CODE
  wait_for_file "$work/rc" 20 || give_up
  expect_eq "$1: exit code" "$(cat "$work/rc")" "$2"
  expect_eq "$1: stty -g the same before and after" "$(cat "$work/stty.after")" "$(cat "$work/stty.before")"
  expect_eq "$1: the private modes the same before and after" \
    "$(paste -sd' ' "$work/modes.after")" "$(paste -sd' ' "$work/modes.before")"
  expect_eq "$1: cursor shown, autowrap on" "$(head -n 2 "$work/modes.after" | paste -sd' ')" "25;1 7;1"
}

# Each key as xdotool names it and the codes the program reads for it.
common_keys=(
  "F1=0 59" "F2=0 60" "F5=0 63" "F10=0 68" "F11=0 133" "F12=0 134"
  "alt+F1=0 104" "alt+F4=0 107" "alt+F5=0 108" "alt+F10=0 113" "alt+F12=0 140"
  "ctrl+F1=0 94" "ctrl+F4=0 97" "ctrl+F5=0 98" "ctrl+F10=0 103" "ctrl+F12=0 138"
  "shift+F3=0 86" "shift+F5=0 88" "shift+F8=0 91" "shift+F10=0 93"
  "alt+q=0 16" "alt+z=0 44" "alt+m=0 50" "alt+l=0 38" "alt+Z=0 44"
  "alt+1=0 120" "alt+2=0 121" "alt+9=0 128" "alt+0=0 129"
  "alt+semicolon=0 39" "alt+apostrophe=0 40" "alt+comma=0 51" "alt+period=0 52"
  "alt+slash=0 53" "alt+bracketleft=0 26" "alt+bracketright=0 27"
  "Up=0 72" "Down=0 80" "Left=0 75" "Right=0 77" "Home=0 71" "End=0 79"
  "Prior=0 73" "Next=0 81" "Insert=0 82" "Delete=0 83"
  "q=113" "semicolon=59" "bracketright=93" "shift+a=65"
)
# xterm tells Shift+F1 and Shift+F2 from F11 and F12 (rxvt cannot), and
# sends Ctrl and Alt with the cursor keys.
xterm_keys=("shift+F1=0 84" "shift+F2=0 85" "ctrl+Up=0 141" "alt+Left=0 155" "ctrl+Home=0 119")

type_keys_and_check() { # WHAT KEY=CODES...
  local what=$1 names=() expected=() entry
  shift
  for entry in "$@"; do
    names+=("${entry%%=*}")
    expected+=("${entry#*=}")
  done
  x11_keys "${names[@]}" Escape
  expected+=(27)
  wait_for_file "$work/rc" 20 || give_up
  mapfile -t got <"$work/codes"
  expect_eq "$what: as many keys read as typed" "${#got[@]}" "${#expected[@]}"
  local i
  for i in "${!expected[@]}"; do
    expect_eq "$what: ${names[$i]:-Escape}" "${got[$i]:-none}" "${expected[$i]}"
  done
}

# The whole program in a real terminal: a key typed during the calibration
# waits for its prompt and opens the piano, a key typed into the terminal
# plays, Esc there ends it, the credits stay.
run_program_in() { # xterm|urxvt
  write_wrapper "$(program_command)"
  start_terminal "$1"
  x11_keys x
  x11_wait_window Zodaruv 40 >/dev/null || give_up
  sleep 0.5
  focus_terminal
  x11_keys q
  sleep 0.5
  x11_keys Escape
  expect_restored "$1 program" 0
  wait_for_file "$work/screen" 10 || give_up
  expect_eq "$1: credits row 22" "$(sed -n '23s/ *$//p' "$work/screen")" \
    "                                                    03-08-24-21-52"
  expect_eq "$1: credits row 23" "$(sed -n '24s/ *$//p' "$work/screen")" " For lamers. By lamers."
  expect_eq "$1: the cursor after the credits" "$(cat "$work/modes.after.cursor")" "24;24"
  expect_tones "$1" 150
}

# The notes in the program's sound, by pitch; the disk driver runs on the
# sped-up clock too, so their lengths are not looked at.
expect_tones() { # WHAT HZ...
  local what=$1
  shift
  local found
  found=$("$analyse" "$work/audio.raw" 48000 f32 | awk '{ printf "%s%.0f", sep, $4; sep = " " }')
  expect_eq "$what: the notes played" "$found" "$*"
}

case "$scenario" in
  xterm_keys)
    x11_start 1280x1024 || exit 1
    write_wrapper "$(probe_command)"
    start_terminal xterm
    expect_eq "xterm by default sets the eighth bit with Alt" "$(sed -n 3p "$work/modes.before")" "1036;2"
    # Stopped and continued from outside, the probe takes the terminal again
    # without giving it back first: the user's setting must still come back.
    wait_for_file "$work/program.pid" 10 || give_up
    sleep 0.5
    kill -STOP "$(cat "$work/program.pid")"
    sleep 0.2
    kill -CONT "$(cat "$work/program.pid")"
    sleep 0.3
    type_keys_and_check "xterm" "${common_keys[@]}" "${xterm_keys[@]}"
    expect_restored "xterm" 0
    stop_terminal
    # A user who asked for Esc with Alt keeps it afterwards.
    start_terminal xterm "XTerm*metaSendsEscape: true"
    expect_eq "xterm told to send Esc with Alt" "$(sed -n 3p "$work/modes.before")" "1036;1"
    type_keys_and_check "xterm, metaSendsEscape" "alt+z=0 44" "alt+F1=0 104" "F1=0 59"
    expect_restored "xterm, metaSendsEscape" 0
    ;;

  urxvt_keys)
    x11_start 1280x1024 || exit 1
    write_wrapper "$(probe_command)"
    start_terminal urxvt
    type_keys_and_check "urxvt" "${common_keys[@]}"
    expect_restored "urxvt" 0
    ;;

  xterm_program)
    x11_start 1280x1024 || exit 1
    run_program_in xterm
    ;;

  urxvt_program)
    x11_start 1280x1024 || exit 1
    run_program_in urxvt
    ;;

  tmux_keys)
    # tmux's own key sequences, one at a time: sent in one go they would
    # overflow the keyboard's buffer of 15, as on the PC.
    tmux_start 80 25 "bash -c 'cd $work && $(probe_command) ; echo \$? > rc; exec sleep 600'"
    trap cleanup EXIT
    tmux_wait_for "keys" 10 || give_up
    keys=(
      "F1=0 59" "F5=0 63" "F10=0 68" "F11=0 133" "F12=0 134"
      "M-F1=0 104" "M-F5=0 108" "M-F10=0 113" "M-F12=0 140"
      "C-F1=0 94" "C-F5=0 98" "C-F10=0 103" "C-F12=0 138"
      "S-F1=0 84" "S-F3=0 86" "S-F8=0 91" "S-F10=0 93"
      "M-q=0 16" "M-z=0 44" "M-Z=0 44" "M-1=0 120" "M-0=0 129"
      "M-\\;=0 39" "M-'=0 40" "M-,=0 51" "M-.=0 52" "M-/=0 53" "M-[=0 26" "M-]=0 27"
      "Up=0 72" "C-Up=0 141" "M-Left=0 155" "Home=0 71" "End=0 79" "C-Home=0 119"
      "PPage=0 73" "NPage=0 81" "IC=0 82" "DC=0 83" "q=113"
    )
    names=() expected=()
    for entry in "${keys[@]}"; do
      names+=("${entry%%=*}")
      expected+=("${entry#*=}")
    done
    for name in "${names[@]}" Escape; do
      tmux_keys "$name"
      sleep 0.03
    done
    expected+=(27)
    wait_for_file "$work/rc" 10 || give_up
    mapfile -t got <"$work/codes"
    expect_eq "as many keys read as sent" "${#got[@]}" "${#expected[@]}"
    for i in "${!expected[@]}"; do
      expect_eq "${names[$i]:-Escape}" "${got[$i]:-none}" "${expected[$i]}"
    done
    expect_eq "exit code" "$(cat "$work/rc")" 0
    ;;

  split_sequence)
    # F1's bytes 60 ms apart, as over a slow remote link, are still F1; a
    # lone Esc after them ends the probe.
    tmux_start 80 25 "bash -c 'cd $work && $(probe_command) ; echo \$? > rc; exec sleep 600'"
    trap cleanup EXIT
    tmux_wait_for "keys" 10 || give_up
    # One command queue in the server, so the gap is the sleep's alone.
    tmux_keys -H 1b \; run-shell "sleep 0.06" \; send-keys -t e2e -l OP
    sleep 0.3
    tmux_keys -H 1b
    wait_for_file "$work/rc" 5 || give_up
    expect_eq "the keys read" "$(paste -sd, "$work/codes")" "0 59,27"
    expect_eq "exit code" "$(cat "$work/rc")" 0
    ;;

  suspend_window)
    # Ctrl+Z in the terminal while the piano's window is open: the shell
    # gets its terminal back; fg, and a key plays, Esc ends as usual.
    x11_start 1280x1024 || exit 1
    write_wrapper "$(program_command)" no
    tmux_start 80 25 "env PS1='$ ' DISPLAY=$DISPLAY bash --norc --noprofile -i"
    trap cleanup EXIT
    tmux_wait_for '$' 10 || give_up
    tty=$(tmux_format '#{pane_tty}')
    cooked=$(stty -F "$tty" -g)
    tmux_keys "bash '$work/run.sh'" Enter
    tmux_wait_for "Press any key to continue..." 40 || give_up
    tmux_keys x
    x11_wait_window Zodaruv 20 >/dev/null || give_up
    sleep 0.5
    tmux_keys C-z
    tmux_wait_for "Stopped" 10 || give_up
    expect_eq "suspended: the shell's modes" "$(stty -F "$tty" -g)" "$cooked"
    expect_eq "suspended: cursor shown" "$(tmux_format '#{cursor_flag}')" 1
    expect_eq "suspended: the program is stopped" "$(ps -o stat= -p "$(cat "$work/program.pid")" | cut -c1)" T
    tmux_keys "fg" Enter
    sleep 1
    expect_eq "resumed: the window is still there" "$(xdotool search --name '^Zodaruv$' | wc -l)" 1
    tmux_keys q
    sleep 0.5
    tmux_keys Escape
    wait_for_file "$work/rc" 20 || give_up
    expect_eq "exit code" "$(cat "$work/rc")" 0
    expect_eq "stty -g the same before and after" "$(cat "$work/stty.after")" "$(cat "$work/stty.before")"
    expect_eq "cursor shown afterwards" "$(tmux_format '#{cursor_flag}')" 1
    expect_eq "credits row 23" "$(tmux_row 23)" " For lamers. By lamers."
    expect_tones "resumed" 150
    ;;

  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
finish

#!/usr/bin/env bash
# Every fatal signal in every one of the program's threads, at each stage, in
# an 80x25 tmux pane (the piano's window on a private Xvfb, the clock sped up
# by libfaketime): whichever thread takes it, the pane's terminal modes come
# back as they were, cursor shown and autowrap on, and the program dies of
# that signal. The signals are sent to one thread (tgkill); real faults are
# made by gdb pointing a thread at address 0; SIGKILL, which no handler sees,
# is sent to the process.
# Usage: fatal_signals_e2e.sh ZODARUV [PARALLEL]
# KEEP_WORK=1 keeps the work folder for a look.
set -uo pipefail
program=$(realpath "$1")
parallel=${2:-6}
here=$(dirname "$(realpath "$0")")
source "$here/../support/check_lib.sh"
source "$here/../support/tmux_lib.sh"
source "$here/../support/x11_lib.sh"
work=$(mktemp -d)

# The thread of the program's process by what it is: main, keys (the
# terminal's input thread) or audio (SDL's audio thread, the speaker on the
# dummy driver).
thread_id() {  # PID WHICH
  local pid=$1 which=$2 task name
  [ "$which" = main ] && { echo "$pid"; return; }
  for task in /proc/"$pid"/task/*; do
    name=$(cat "$task/comm" 2>/dev/null) || continue
    case "$which:$name" in
      keys:zodaruv-keys | audio:SDLAudio*) echo "${task##*/}"; return ;;
    esac
  done
  return 1
}

tgkill() { perl -e 'exit(syscall(234, map { $_ + 0 } @ARGV) == 0 ? 0 : 1)' "$@"; }  # PID TID SIG

# A real fault: the thread's next instruction is at address 0.
fault_in() {  # PID TID
  gdb -nx -batch -p "$1" -ex "set auto-solib-add off" \
    -ex "python [t.switch() for t in gdb.selected_inferior().threads() if t.ptid[1] == $2]" \
    -ex 'set $pc = 0' -ex detach >"$run/gdb.txt" 2>&1
}

one_run() {  # STAGE THREAD WAY (a signal's name, or fault)
  local stage=$1 thread=$2 way=$3
  run="$work/$stage-$thread-$way"
  mkdir -p "$run"
  check_log=$run/failures
  : >"$check_log"
  # The calibration is slow enough to act in; the later stages come quickly.
  local speed=50
  [ "$stage" = calibration ] && speed=5
  {
    echo "cd '$run' || exit 1"
    echo 'ulimit -c 0'
    echo 'stty -g > before'
    printf '%s' "bash -c 'echo \$\$ > program.pid; exec \"\$@\"' program env"
    [ "$stage" = piano ] && printf ' %q' "DISPLAY=$DISPLAY"
    printf ' %q' SDL_AUDIODRIVER=dummy COLORTERM=truecolor "LD_PRELOAD=$faketime_lib" "FAKETIME=+0 x$speed" \
      FAKETIME_NO_CACHE=1 "$program"
    echo ' > out.txt 2> err.txt'
    echo 'echo $? > rc'
    # What no handler in the process saw, its watcher gives back as it ends:
    # a moment later, as a shell's next prompt would find it.
    echo 'for _ in 1 2 3 4 5 6 7 8 9 10; do stty -g > after; cmp -s before after && break; sleep 0.1; done'
    echo 'exec sleep 600'
  } >"$run/run.sh"
  tmux_start 80 25 "bash '$run/run.sh'"
  local pid
  wait_for_file "$run/program.pid" 10 2>/dev/null || { fail "the program did not start"; return; }
  pid=$(cat "$run/program.pid")
  case "$stage" in
    calibration) tmux_wait_for "please  wait...10" 30 >/dev/null || fail "no calibration" ;;
    report) tmux_wait_for "Press any key to continue..." 60 >/dev/null || fail "no report" ;;
    piano)
      tmux_wait_for "Press any key to continue..." 60 >/dev/null || fail "no report"
      tmux_keys x
      x11_wait_window Zodaruv 30 >/dev/null || fail "no piano window"
      ;;
  esac
  [ -s "$run/failures" ] && return
  local tid signal
  if ! tid=$(thread_id "$pid" "$thread"); then
    fail "no $thread thread among: $(cat /proc/"$pid"/task/*/comm | tr '\n' ' ')"
    return
  fi
  case "$way" in
    fault)
      signal=SEGV
      fault_in "$pid" "$tid" || fail "gdb could not move the thread: $(tail -n 3 "$run/gdb.txt")"
      ;;
    KILL)
      signal=KILL
      kill -KILL "$pid"
      ;;
    *)
      signal=$way
      tgkill "$pid" "$tid" "$(kill -l "$signal")" || fail "tgkill failed"
      ;;
  esac
  if ! wait_for_file "$run/after" 20 2>/dev/null; then
    fail "the program did not end; the pane shows: $(tmux_capture | tr -s ' \n' ' ')"
    return
  fi
  local rc
  rc=$(cat "$run/rc")
  [ "$rc" = $((128 + $(kill -l "$signal"))) ] || fail "exit code $rc, not the death by SIG$signal"
  cmp -s "$run/before" "$run/after" || fail "stty -g differs: $(cat "$run/before") -> $(cat "$run/after")"
  [ "$(tmux_format '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden afterwards"
  [ "$(tmux_format '#{wrap_flag}')" = 1 ] || fail "autowrap is off afterwards"
}

report() {  # NAME
  if [ -s "$run/failures" ]; then
    echo "--- $1: FAILED"
    cat "$run/failures"
    echo "--- the pane:"
    tmux_capture 2>/dev/null
    return 1
  fi
  echo "ok: $1"
}

# Each case in a subshell of its own, with its own tmux server and Xvfb.
one_case() {
  local stage=$1
  [ "$stage" = piano ] && { x11_start 800x600 || { echo "FAIL: $*: no Xvfb"; return 1; }; }
  one_run "$@"
  local pid
  pid=$(cat "$run/program.pid" 2>/dev/null) && kill -KILL "$pid" 2>/dev/null
  report "$*"
  local status=$?
  tmux_cleanup
  x11_cleanup
  return $status
}

trap remove_work EXIT

cases=()
for stage in calibration report piano; do
  for thread in main keys audio; do
    for way in SEGV BUS ILL FPE ABRT fault; do cases+=("$stage $thread $way"); done
  done
  cases+=("$stage main KILL")
done

failed=0
for ((first = 0; first < ${#cases[@]}; first += parallel)); do
  pids=()
  for ((i = first; i < first + parallel && i < ${#cases[@]}; ++i)); do
    # shellcheck disable=SC2086
    (one_case ${cases[i]}) >"$work/case$i.txt" 2>&1 &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || failed=$((failed + 1)); done
done
cat "$work"/case*.txt
echo "fatal signals: $failed of ${#cases[@]} cases failed"
[ "$failed" -eq 0 ]

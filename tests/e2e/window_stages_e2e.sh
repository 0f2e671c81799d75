#!/usr/bin/env bash
# The window at each stage of both presentations meeting what another
# program or the user does to it: the program in an 80x25 tmux pane with the
# piano's window on a private Xvfb, and the program with no terminal, whose
# window holds the whole PC screen (read back cell by cell from screenshots).
# The clock runs sped up by libfaketime, preloaded into the program alone.
# Usage: window_stages_e2e.sh ZODARUV TEXT_MODE_READER PICTURE_TOOL AUDIO_ANALYSE ACTION
#   ACTION: destroyed  another client's XDestroyWindow on the window
#           killed     another client's XKillClient on it
#           display    the X server killed
#           each in a run of its own at each stage the window is up: with no
#           terminal the calibration, its report, the piano, notes playing
#           and the credits; from the terminal the piano and notes playing.
#           The program ends with 255 and one line that says what happened,
#           the terminal's modes as before.
#   resize  one run of each presentation resized at each stage to 1x1,
#           100x100, 639x479, 2000x300 and 7680x4320 and back, played on and
#           ended with Esc: exit code 0, the piano's picture whole again at
#           640x480, the notes played after heard, the credits, nothing on
#           standard error.
# KEEP_WORK=1 keeps the work folder (screenshots, output) for a look.
# ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS, when set, go to the program
# (scripts/sanitize.sh runs the resize on its AddressSanitizer build).
set -uo pipefail
zodaruv=$(realpath "$1")
reader=$(realpath "$2")
picture=$(realpath "$3")
analyse=$(realpath "$4")
action=$5
here=$(dirname "$(realpath "$0")")
source "$here/../support/check_lib.sh"
source "$here/../support/tmux_lib.sh"
source "$here/../support/x11_lib.sh"
work=$(mktemp -d)
sizes=("1 1" "100 100" "639 479" "2000 300" "7680 4320")
notes=(q w e r t y u i o p)

# start PRESENTATION RATE: the program under a clock RATE times fast, its
# exit code into $run/rc, its standard streams into $run/out.txt, err.txt.
start() {
  local presentation=$1 rate=$2
  local environment=(SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$run/audio.raw" "LD_PRELOAD=$faketime_lib"
    "FAKETIME=+0 x$rate" FAKETIME_NO_CACHE=1)
  # A sanitizer's build is told its options here: the pane's shell has
  # only what it is given. Its runtime does not come first with libfaketime
  # preloaded, which it takes.
  local name
  for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [ -n "${!name:-}" ] && environment+=("$name=${!name}")
  done
  if [ "$presentation" = terminal ]; then
    {
      echo "cd '$run' || exit 1"
      echo "while [ ! -f go ]; do sleep 0.02; done; . ./go"
      echo 'stty -g > before'
      printf '%s' "bash -c 'echo \$\$ > pid; exec \"\$@\"' program env"
      printf ' %q' "${environment[@]}" "$zodaruv"
      echo ' > out.txt 2> err.txt'
      echo 'echo $? > rc'
      echo 'stty -g > after'
      echo 'exec sleep 600'
    } >"$run/run.sh"
    tmux_start 80 25 "bash '$run/run.sh'"
    x11_start 1024x768 || return 1
    echo "export DISPLAY=$DISPLAY" >"$run/go.part" && mv "$run/go.part" "$run/go"
  else
    x11_start 1024x768 || return 1
    (
      cd "$run" || exit 1
      env -u WAYLAND_DISPLAY "${environment[@]}" setsid "$zodaruv" </dev/null >"$run/out.txt" 2>"$run/err.txt" &
      echo $! >"$run/pid"
      wait $!
      echo $? >"$run/rc"
    ) &
  fi
  wait_for_file "$run/pid" 20 || return 1
  pid=$(cat "$run/pid")
}

find_window() {
  window=$(x11_wait_window Zodaruv 30) || return 1
  read -r wx wy ww wh < <(x11_geometry "$window")
}

# The window's text mode as text_mode_reader reads it now.
row() { sed -n "s/^text $1 |\(.*\)|\$/\1/p" "$run/screen"; }
wait_row() {  # ROW TEXT SECONDS
  local want deadline=$((SECONDS + $3))
  want=$(printf '%-80s' "$2")
  until x11_screenshot "$run/shot.ppm" && "$reader" "$run/shot.ppm" "$wx" "$wy" "$ww" "$wh" >"$run/screen" &&
    [ "$(row "$1")" = "$want" ]; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$pid" 2>/dev/null; then
      fail "row $1 never read '$2'"
      return 1
    fi
    sleep 0.1
  done
}

# The piano's picture on the window, whole, at 640x480.
wait_piano() {
  local deadline=$((SECONDS + 20))
  until x11_screenshot "$run/piano.shot.ppm" &&
    "$picture" compare "$work/piano.ppm" "$run/piano.shot.ppm" "$wx" "$wy" 1 >"$run/compare" 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$pid" 2>/dev/null; then
      fail "the piano's picture never showed whole: $(head -c 300 "$run/compare")"
      return 1
    fi
    sleep 0.1
  done
}

# Until the stage named comes; returns 1 if it never does.
reach() {  # PRESENTATION STAGE
  case "$2" in
    calibration)
      if [ "$1" = window ]; then find_window && wait_row 0 "please  wait...10" 30; fi
      ;;
    report)
      if [ "$1" = window ]; then
        wait_row 23 "Press any key to continue..." 60
      else
        tmux_wait_for "Press any key to continue..." 60 >/dev/null || fail "the report never came"
      fi
      ;;
    piano)
      if [ "$1" = window ]; then xdotool key x; else tmux_keys x; fi
      find_window || { fail "the piano's window never came"; return 1; }
      local deadline=$((SECONDS + 10))
      until [ "$(x11_focused 2>/dev/null)" = "$window" ]; do
        [ "$SECONDS" -ge "$deadline" ] && { fail "the piano's window never took the focus"; return 1; }
        sleep 0.02
      done
      wait_piano
      ;;
    credits)
      xdotool key Escape
      if [ "$1" = window ]; then
        wait_row 23 " For lamers. By lamers." 20
      else
        wait_for_file "$run/rc" 20 >/dev/null || fail "the program did not end after Esc"
      fi
      ;;
  esac
}

# Notes played from the window meanwhile, until play_stop.
play_start() {
  xdotool key --delay 8 "${notes[@]}" "${notes[@]}" "${notes[@]}" 2>/dev/null &
  player=$!
}
play_stop() { wait "$player" 2>/dev/null; }

fault() {
  case "$action" in
    destroyed) xdotool windowclose "$window" ;;
    killed) xdotool windowkill "$window" ;;
    display) kill -KILL "$X11_LIB_PID" ;;
  esac
}

expect_end() {  # EXIT_CODE
  if ! wait_for_file "$run/rc" 20 2>/dev/null; then
    fail "the program did not end (a hang)"
    return 1
  fi
  local rc
  rc=$(cat "$run/rc")
  [ "$rc" = "$1" ] || fail "exit code $rc, not $1; stderr: $(head -c 300 "$run/err.txt")"
  [ ! -s "$run/out.txt" ] || fail "standard output: $(head -c 200 "$run/out.txt")"
  if [ -f "$run/run.sh" ]; then
    wait_for_file "$run/after" 10 2>/dev/null || fail "the pane's shell never went on"
    cmp -s "$run/before" "$run/after" || fail "stty -g differs: $(cat "$run/before") -> $(cat "$run/after")"
    [ "$(tmux_format '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden afterwards"
  fi
}

# One run of a fault at one stage.
lost_run() {  # PRESENTATION STAGE
  local presentation=$1 stage=$2 s
  local rate=50
  [ "$stage" = calibration ] && rate=20
  start "$presentation" "$rate" || { fail "could not start"; return; }
  for s in calibration report piano notes credits; do
    [ "$s" = notes ] || reach "$presentation" "$s" || return
    if [ "$s" = "$stage" ]; then
      if [ "$s" = notes ]; then
        play_start
        sleep 0.0$((RANDOM % 9 + 1))
      fi
      fault
      [ "$s" = notes ] && play_stop
      break
    fi
  done
  expect_end 255 || return
  local lines pattern
  case "$action" in
    destroyed) pattern="window was destroyed by another program" ;;
    killed) pattern="window was killed by another program" ;;
    display) pattern="X display .* went away" ;;
  esac
  lines=$(wc -l <"$run/err.txt")
  [ "$lines" = 1 ] || fail "$lines lines on standard error, not one: $(head -c 400 "$run/err.txt")"
  grep -Eq "$pattern" "$run/err.txt" || fail "standard error does not say '$pattern': $(head -c 300 "$run/err.txt")"
  if [ "$presentation" = window ]; then
    xdotool search --name '^Zodaruv$' >/dev/null 2>&1 && fail "the window is still there"
  fi
}

# Each size in turn, then back to 640x480, the program alive throughout.
resize_all() {  # STAGE
  local size
  for size in "${sizes[@]}"; do
    # shellcheck disable=SC2086
    xdotool windowsize "$window" $size
    sleep 0.3
    kill -0 "$pid" 2>/dev/null || {
      fail "at $1 the program ended at ${size/ /x}: exit code $(cat "$run/rc" 2>/dev/null)"
      return 1
    }
    x11_screenshot "$run/$1-${size/ /x}.png"
  done
  # Back to 640x480, then to the largest and back while it is still being
  # painted, as a window manager's maximise and restore can.
  xdotool windowsize "$window" 640 480
  sleep 0.3
  local i
  for i in 1 2 3; do
    xdotool windowsize "$window" 7680 4320
    xdotool windowsize "$window" 640 480
  done
  sleep 0.3
  read -r wx wy ww wh < <(x11_geometry "$window")
}

resize_run() {  # PRESENTATION
  local presentation=$1 s
  start "$presentation" 50 || { fail "could not start"; return; }
  for s in calibration report piano notes credits; do
    if [ "$s" = notes ]; then
      play_start
      resize_all notes || return
      play_stop
      wait_piano || return
      # Then played as a player would, at the size it came back to.
      sleep 0.5
      xdotool key --delay 150 q k apostrophe semicolon
      sleep 0.3
      continue
    fi
    reach "$presentation" "$s" || return
    [ "$presentation" = terminal ] && [ "$s" != piano ] && continue
    # The calibration's screen goes by in a moment at this speed.
    [ "$s" = calibration ] && continue
    resize_all "$s" || return
    case "$s" in
      report) wait_row 23 "Press any key to continue..." 10 || return ;;
      piano) wait_piano || return ;;
      credits) wait_row 23 " For lamers. By lamers." 10 || return ;;
    esac
  done
  [ "$presentation" = window ] && xdotool key space
  expect_end 0 || return
  [ ! -s "$run/err.txt" ] || fail "standard error: $(head -c 300 "$run/err.txt")"
  if [ "$presentation" = terminal ]; then
    [[ "$(tmux_row 23)" =~ ^" For lamers. By lamers." ]] || fail "the pane's row 23 reads '$(tmux_row 23)'"
  fi
  "$analyse" "$run/audio.raw" 48000 f32 >"$run/tones" 2>/dev/null || fail "the audio could not be analysed"
  # Notes typed while a large window is painted can fill the 15-key buffer,
  # as on the PC; the four played after are heard in order, at their pitch.
  local heard i hz exact
  heard=$(wc -l <"$run/tones")
  [ "$heard" -ge 4 ] && [ "$heard" -le $((3 * ${#notes[@]} + 4)) ] || fail "$heard notes heard"
  local expected=(150 467 650 595)
  mapfile -t tones < <(tail -n 4 "$run/tones")
  for i in "${!expected[@]}"; do
    read -r _ _ _ hz _ <<<"${tones[$i]:-0 0 0 0 0}"
    exact=$(awk -v f="${expected[$i]}" 'BEGIN { printf "%.4f", 1193181 / int(1193181 / f) }')
    awk -v hz="$hz" -v exact="$exact" 'BEGIN { exit !(hz > exact * 0.998 && hz < exact * 1.002) }' ||
      fail "the note played after the resizes $i is $hz Hz, not $exact Hz"
  done
}

report() {  # NAME
  if [ -s "$run/failures" ]; then
    echo "--- $1: FAILED"
    cat "$run/failures"
    if [ -f "$run/run.sh" ]; then
      echo "--- the pane:"
      tmux_capture 2>/dev/null
    fi
    return 1
  fi
  echo "ok: $1"
}

# One run in a subshell of its own, so that its servers and traps are its own.
one_run() {  # PRESENTATION STAGE
  run=$work/$1-$2
  mkdir -p "$run"
  # Checks print "FAIL: ..." lines into $run/failures.
  check_log=$run/failures
  : >"$check_log"
  pid=""
  trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; x11_cleanup; tmux_cleanup' EXIT
  if [ "$action" = resize ]; then resize_run "$1"; else lost_run "$1" "$2"; fi
  report "$action $1 $2"
}

trap remove_work EXIT

"$picture" expect "$work" >/dev/null || {
  echo "FAIL: the piano's picture could not be drawn"
  exit 1
}
case "$action" in
  destroyed | killed | display)
    runs=("window calibration" "window report" "window piano" "window notes" "window credits"
      "terminal piano" "terminal notes")
    ;;
  resize) runs=("window all" "terminal all") ;;
  *)
    echo "unknown action $action" >&2
    exit 2
    ;;
esac
pids=()
for r in "${!runs[@]}"; do
  # shellcheck disable=SC2086
  (one_run ${runs[$r]}) >"$work/report$r" 2>&1 &
  pids+=($!)
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=$((failed + 1)); done
cat "$work"/report*
echo "$action: $failed of ${#runs[@]} runs failed"
[ "$failed" -eq 0 ]

#!/bin/bash
# The real window under a private Xvfb: it opens scaled and focused, shows
# the picture in the palette's colours, blanks a box at once, letterboxes
# when resized, and its keys arrive as the PC's codes.
# Usage: window_e2e.sh WINDOW_PROBE X11_CLOSE_REQUEST
set -u
. "$(dirname "$0")/../support/check_lib.sh"
. "$(dirname "$0")/../support/x11_lib.sh"
check_name="window end to end"

probe=$1
close_request=$2
work=$(mktemp -d)

x11_start 1280x1024 || exit 1
# The probe is ours to end; the EXIT trap then stops Xvfb.
trap 'kill "$probe_pid" 2>/dev/null; [ -n "${KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"; x11_cleanup' EXIT
"$probe" >"$work/out" 2>"$work/err" </dev/null &
probe_pid=$!

# wait_line TEXT [SECONDS]: until the probe has printed the line TEXT.
wait_line() {
  local deadline=$((SECONDS + ${2:-10}))
  until grep -qx -- "$1" "$work/out"; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$probe_pid" 2>/dev/null; then
      echo "no '$1' from the probe; it printed:" >&2
      cat "$work/out" "$work/err" >&2
      return 1
    fi
    sleep 0.02
  done
}

wait_line waiting 20 || exit 1
window=$(x11_wait_window Zodaruv) || exit 1
read -r wx wy ww wh < <(x11_geometry "$window")
# 1280x1024 holds the picture twice over but not three times.
[ "$ww $wh" = "1280 960" ] || fail "window is ${ww}x${wh}, not 1280x960"
[ "$(x11_focused)" = "$window" ] || fail "the window did not take the keyboard focus"

# picture_pixel SHOT X Y [SCALE OX OY]: the colour of picture pixel (X, Y).
picture_pixel() {
  local shot=$1 x=$2 y=$3 scale=${4:-2} ox=${5:-0} oy=${6:-0}
  x11_pixel "$shot" $((wx + ox + scale * x + scale / 2)) $((wy + oy + scale * y + scale / 2))
}
palette=(000000 0000aa 00aa00 00aaaa aa0000 aa00aa aa5500 aaaaaa 555555 5555ff 55ff55 55ffff ff5555 ff55ff ffff55 ffffff)

x11_screenshot "$work/open.ppm"
x11_screenshot "$work/open.png"
for c in $(seq 1 15); do
  got=$(picture_pixel "$work/open.ppm" $((40 * c + 20)) 420)
  [ "$got" = "${palette[$c]}" ] || fail "colour $c shows as $got, not ${palette[$c]}"
done
for point in "320 13 aaaaaa" "5 300 aaaaaa" "320 300 000000" "58 288 ffffff" "639 479 000000"; do
  set -- $point
  got=$(picture_pixel "$work/open.ppm" "$1" "$2")
  [ "$got" = "$3" ] || fail "picture pixel ($1, $2) is $got, not $3"
done
# The two halves of one picture pixel are alike: whole-number scaling.
[ "$(x11_pixel "$work/open.ppm" $((wx + 640)) $((wy + 26)))" = aaaaaa ] &&
  [ "$(x11_pixel "$work/open.ppm" $((wx + 641)) $((wy + 27)))" = aaaaaa ] &&
  [ "$(x11_pixel "$work/open.ppm" $((wx + 641)) $((wy + 28)))" = 000000 ] ||
  fail "the frame's top line is not exactly two screen pixels thick"

# expect_keys "XDOTOOL KEYS" CODE...: the keys give exactly these codes.
expect_keys() {
  local keys=$1
  shift
  local want="$*" before got deadline
  before=$(grep -c '^key ' "$work/out")
  # shellcheck disable=SC2086
  x11_keys $keys
  deadline=$((SECONDS + 5))
  while [ "$(grep -c '^key ' "$work/out")" -lt $((before + $#)) ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.02; done
  sleep 0.1  # anything more than expected would show now
  got=$(grep '^key ' "$work/out" | tail -n +$((before + 1)) | cut -d' ' -f2 | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$want" ] || fail "keys '$keys' gave '$got', not '$want'"
}

expect_keys "a" 97
expect_keys "shift+a" 65
expect_keys "Caps_Lock a shift+a Caps_Lock" 65 97
expect_keys "semicolon comma bracketright shift+equal" 59 44 93 43
expect_keys "Escape Return BackSpace Tab" 27 13 8 9
expect_keys "ctrl+a ctrl+z" 1 26
expect_keys "F1 shift+F1 ctrl+F1 alt+F1 F10" 0 59 0 84 0 94 0 104 0 68
expect_keys "F12 ctrl+F12 alt+F12" 0 134 0 138 0 140
# F11 is the window's own (fullscreen, and back): the program gets nothing.
expect_keys "F11 shift+F11 F12" 0 134
# Back at its size, wherever it was put: the picture is found anew.
before_fullscreen="$ww $wh"
previous=""
for _ in $(seq 50); do
  sleep 0.1
  now=$(x11_geometry "$window")
  [ "$now" = "$previous" ] && break
  previous=$now
done
read -r wx wy ww wh <<<"$now"
[ "$ww $wh" = "$before_fullscreen" ] || fail "after fullscreen and back the window is ${ww}x${wh}, not $before_fullscreen"
expect_keys "Home Up Prior Left Right End Down Next Insert Delete" \
  0 71 0 72 0 73 0 75 0 77 0 79 0 80 0 81 0 82 0 83
expect_keys "ctrl+Left ctrl+Home alt+Up ctrl+Delete" 0 115 0 119 0 152 0 147
expect_keys "alt+q alt+a alt+z alt+1 alt+0 alt+minus" 0 16 0 30 0 44 0 120 0 129 0 130
expect_keys "shift+Tab ctrl+Tab" 0 15 0 148
# A key pushed by another thread ends the window's event wait.
expect_keys "t" 116 84

# Held down, a key repeats as the PC's typematic did.
before=$(grep -c '^key 113$' "$work/out")
x11_hold q 1.2
sleep 0.2
repeats=$(( $(grep -c '^key 113$' "$work/out") - before ))
[ "$repeats" -ge 5 ] || fail "a held key gave $repeats codes, not a repeat"

# A blanked box is on the screen while its "note" lasts, then comes back.
x11_keys b
wait_line blank || exit 1
sleep 0.3
x11_screenshot "$work/blank.ppm"
[ "$(picture_pixel "$work/blank.ppm" 58 288)" = 000000 ] || fail "the box is not blank on the screen"
[ "$(picture_pixel "$work/blank.ppm" 47 288)" = 000000 ] && [ "$(picture_pixel "$work/blank.ppm" 70 288)" = 000000 ] ||
  fail "around the box changed"
wait_line restored || exit 1
sleep 0.2
x11_screenshot "$work/restored.ppm"
[ "$(picture_pixel "$work/restored.ppm" 58 288)" = ffffff ] || fail "the box did not come back"

# Made larger, the picture stays at the whole factor, centred on black.
xdotool windowsize "$window" 1500 1000
sleep 0.5
read -r wx wy ww wh < <(x11_geometry "$window")
x11_screenshot "$work/resized.ppm"
x11_screenshot "$work/resized.png"
ox=$(((ww - 1280) / 2))
oy=$(((wh - 960) / 2))
[ "$ww $wh" = "1500 1000" ] || fail "the window did not take the new size (${ww}x${wh})"
[ "$(picture_pixel "$work/resized.ppm" 60 420 2 "$ox" "$oy")" = "${palette[1]}" ] || fail "the resized picture is not centred at scale 2"
[ "$(x11_pixel "$work/resized.ppm" $((wx + ox - 2)) $((wy + oy + 840)))" = 000000 ] || fail "no black border when resized"

# Ctrl+Break ends the program through the console's break.
x11_keys ctrl+Pause
wait "$probe_pid"
code=$?
[ "$code" = 255 ] || fail "Ctrl+Break ended the probe with $code, not 255 ($(tail -n 1 "$work/out"))"

# The window's close button is the break too.
"$probe" >"$work/out" 2>"$work/err" </dev/null &
probe_pid=$!
wait_line waiting 20 || exit 1
window=$(x11_wait_window Zodaruv) || exit 1
"$close_request" "$window"
wait "$probe_pid"
code=$?
[ "$code" = 255 ] || fail "the close button ended the probe with $code, not 255"

# CloseGraph takes the window away while the program goes on.
"$probe" >"$work/out" 2>"$work/err" </dev/null &
probe_pid=$!
wait_line waiting 20 || exit 1
x11_wait_window Zodaruv >/dev/null || exit 1
x11_keys c
wait_line closed || exit 1
kill -0 "$probe_pid" 2>/dev/null || fail "the probe ended before its window was checked"
[ -z "$(xdotool search --onlyvisible --name '^Zodaruv$' 2>/dev/null)" ] || fail "the window is still there after CloseGraph"
wait "$probe_pid"
code=$?
[ "$code" = 0 ] || fail "the probe ended with $code after CloseGraph"

# No display, or only SDL's stand-ins for one: no adapter, no window.
for envs in "-u DISPLAY" "SDL_VIDEODRIVER=dummy" "SDL_VIDEODRIVER=offscreen"; do
  # shellcheck disable=SC2086
  env $envs "$probe" >"$work/out" 2>"$work/err" </dev/null
  code=$?
  [ "$code" = 2 ] && grep -qx "no graphics" "$work/out" || fail "with $envs the graphics screen opened (exit $code)"
done

if [ -n "${ZODARUV_E2E_KEEP:-}" ]; then cp "$work"/*.png "$ZODARUV_E2E_KEEP"/; fi
finish

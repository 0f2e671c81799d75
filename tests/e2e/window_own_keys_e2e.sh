#!/usr/bin/env bash
# The keys the window keeps for itself, under a real window manager (openbox
# on a private Xvfb of 1400x1000), the program started with no terminal so
# the window holds the whole PC screen. None reaches the program: the
# report's "any key" does not take them, and no note sounds.
# - F11 and Alt+Enter each set and clear the desktop's fullscreen
#   (_NET_WM_STATE_FULLSCREEN), and the piano fills the screen at the
#   largest whole scale, 2, centred, every pixel its dot's own colour.
# - Print Screen saves the screen at 1:1 as a PNG in the pictures folder
#   xdg-user-dir names: the report's text mode, read back cell by cell, and
#   the piano, twice in a moment, fullscreen, each dot for dot, neither over
#   the other; each path on standard error.
# Usage: window_own_keys_e2e.sh ZODARUV TEXT_MODE_READER PICTURE_TOOL AUDIO_ANALYSE
set -uo pipefail
zodaruv=$(realpath "$1")
reader=$(realpath "$2")
picture=$(realpath "$3")
analyse=$(realpath "$4")
here=$(dirname "$(realpath "$0")")
source "$here/../support/x11_lib.sh"
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
work=$(mktemp -d)
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pid=""
wm_pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  x11_cleanup
  if [ -n "${KEEP_WORK:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
x11_start 1400x1000 || exit 1
trap cleanup EXIT
# Openbox as shipped, less its binding of Print to scrot: a desktop that
# takes the key for itself keeps it from every window.
sed '/<keybind key="Print">/,/<\/keybind>/d' /etc/xdg/openbox/rc.xml >"$work/rc.xml"
openbox --sm-disable --config-file "$work/rc.xml" >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
"$picture" expect "$work" >/dev/null || {
  echo "FAIL: the piano's picture could not be drawn"
  exit 1
}

# A pictures folder of the desktop's naming, as a German desktop has it.
mkdir -p "$work/home/.config" "$work/home/Bilder"
echo 'XDG_PICTURES_DIR="$HOME/Bilder"' >"$work/home/.config/user-dirs.dirs"
(
  cd "$work" || exit 1
  env -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME HOME="$work/home" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" LD_PRELOAD="$faketime_lib" \
    "FAKETIME=+0 x50" FAKETIME_NO_CACHE=1 setsid "$zodaruv" </dev/null >"$work/out.txt" 2>"$work/err.txt" &
  echo $! >"$work/pid"
  wait $!
  echo $? >"$work/rc"
) &
for _ in $(seq 200); do [ -s "$work/pid" ] && break; sleep 0.05; done
pid=$(cat "$work/pid")
window=$(x11_wait_window Zodaruv 30) || exit 1

# Of the window's inside on the screen: under a window manager that
# reparents it, xwininfo's absolute corner is the one that counts.
geometry() {
  read -r wx wy ww wh < <(xwininfo -id "$window" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
}
row() { sed -n "s/^text $1 |\(.*\)|\$/\1/p" "$work/screen"; }
read_screen() {
  geometry
  x11_screenshot "$work/shot.ppm" && "$reader" "$work/shot.ppm" "$wx" "$wy" "$ww" "$wh" >"$work/screen"
}
wait_row() {  # ROW TEXT SECONDS
  local want deadline=$((SECONDS + $3))
  want=$(printf '%-80s' "$2")
  until read_screen && [ "$(row "$1")" = "$want" ]; do
    if [ "$SECONDS" -ge "$deadline" ] || ! kill -0 "$pid" 2>/dev/null; then
      fail "row $1 never read '$2'"
      return 1
    fi
    sleep 0.1
  done
}
fullscreen() { xprop -id "$window" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN; }
# toggle KEY WANT: the key, then the state WANT (on or off) and the size
# that goes with it within 10 s: the whole screen, or not.
in_state() {
  geometry
  if [ "$1" = on ]; then
    fullscreen && [ "$wx $wy $ww $wh" = "0 0 1400 1000" ]
  else
    ! fullscreen && [ "$ww $wh" != "1400 1000" ]
  fi
}
toggle() {
  xdotool key "$1"
  local deadline=$((SECONDS + 10))
  until in_state "$2"; do
    [ "$SECONDS" -ge "$deadline" ] && {
      fail "$1 did not turn fullscreen $2: the window is at $wx,$wy ${ww}x$wh, $(xprop -id "$window" _NET_WM_STATE 2>&1)"
      return 1
    }
    sleep 0.05
  done
  sleep 0.2
}

wait_row 23 "Press any key to continue..." 60 || exit 1
fullscreen && fail "the window starts fullscreen"
xdotool key Print
toggle F11 on
# Not a key for the program: the report waits on, in the whole screen.
sleep 0.5
wait_row 23 "Press any key to continue..." 5
toggle F11 off
toggle alt+Return on
wait_row 23 "Press any key to continue..." 5
xdotool key x
# The piano at scale 2, centred in the screen: (1400 - 1280) / 2, (1000 - 960) / 2.
deadline=$((SECONDS + 10))
until x11_screenshot "$work/piano.shot.ppm" &&
  "$picture" compare "$work/piano.ppm" "$work/piano.shot.ppm" 60 20 2 >"$work/compare" 2>&1; do
  [ "$SECONDS" -ge "$deadline" ] && {
    fail "the piano never showed crisp at scale 2 in the screen: $(head -c 300 "$work/compare")"
    break
  }
  sleep 0.1
done
x11_screenshot "$work/fullscreen.png"
xdotool key Print Print
toggle alt+Return off
toggle F11 on
toggle F11 off
sleep 0.2
xdotool key q
sleep 0.3
xdotool key Escape
wait_row 23 " For lamers. By lamers." 20
xdotool key space
for _ in $(seq 200); do [ -s "$work/rc" ] && break; sleep 0.05; done
rc=$(cat "$work/rc" 2>/dev/null)
[ "$rc" = 0 ] || fail "exit code '$rc', not 0"
pid=""

# Three screenshots, each named on standard error and nothing else there.
mapfile -t shots < <(find "$work/home/Bilder" -type f | sort)
[ "${#shots[@]}" = 3 ] || fail "${#shots[@]} files in the pictures folder, not 3: ${shots[*]}"
mapfile -t lines <"$work/err.txt"
[ "${#lines[@]}" = 3 ] || fail "${#lines[@]} lines on standard error, not 3: $(head -c 400 "$work/err.txt")"
for shot in "${shots[@]}"; do
  [[ "$(basename "$shot")" =~ ^zodaruv-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.png$ ]] || fail "a screenshot is named $shot"
  grep -qxF "zodaruv: screenshot saved as $shot" "$work/err.txt" || fail "standard error does not name $shot"
  [ "$(identify -format '%w %h' "$shot")" = "640 480" ] || fail "$shot is $(identify -format '%wx%h' "$shot")"
done
# In the order taken: the report's text mode, then the piano twice.
mapfile -t taken < <(sed -n 's/^zodaruv: screenshot saved as //p' "$work/err.txt")
if [ "${#taken[@]}" = 3 ]; then
  convert "${taken[0]}" -depth 8 "$work/report.ppm"
  "$reader" "$work/report.ppm" 0 0 640 480 >"$work/screen"
  [ "$(row 23)" = "$(printf '%-80s' 'Press any key to continue...')" ] ||
    fail "the report's screenshot reads '$(row 23)' on row 23"
  [ "$(sed -n 's/^foreign //p' "$work/screen")" = 0 ] || fail "the report's screenshot has colours that are not EGA's"
  for i in 1 2; do
    convert "${taken[$i]}" -depth 8 "$work/piano$i.ppm"
    "$picture" compare "$work/piano.ppm" "$work/piano$i.ppm" 0 0 1 >"$work/compare" 2>&1 ||
      fail "the piano's screenshot $i is not the picture dot for dot: $(head -c 300 "$work/compare")"
  done
fi
# The one note played, q's; the window's keys sounded none.
"$analyse" "$work/audio.raw" 48000 f32 >"$work/tones" 2>/dev/null || fail "the audio could not be analysed"
heard=$(wc -l <"$work/tones")
[ "$heard" = 1 ] || fail "$heard notes heard, not the one played"

[ "$failures" -eq 0 ] && echo "the window's own keys end to end: all checks passed"
exit $((failures > 0))

#!/bin/bash
# An installed program run for real: in an 80x25 tmux pane, its window on a
# private Xvfb, the 100-second calibration sped up 50 times by libfaketime,
# from an empty folder so that its files can only come from where it was
# installed.
# Usage: installed_run.sh PROGRAM PICTURE_TOOL plays ICON.png
#   the piano window shows the program's picture and gives the window
#   manager ICON.png (the installed 64-pixel icon) as its icon, Esc ends on
#   the credits with exit code 0 and nothing on standard error;
#   x11_window_icon is taken from beside PICTURE_TOOL
# Usage: installed_run.sh PROGRAM - no_data FOLDER
#   with its data moved away: the graphics library's error on the screen,
#   exit code 1, and one line on standard error that names FOLDER
set -u
here=$(dirname "$(realpath "$0")")
. "$here/../support/tmux_lib.sh"
. "$here/../support/x11_lib.sh"
program=$1
picture=$2
mode=$3
. "$here/../support/check_lib.sh"
check_name="installed run ($mode)"
work=$(mktemp -d)
mkdir "$work/cwd"

# The pane waits for the display to be known before the program starts.
cat >"$work/run.sh" <<RUN
cd "$work/cwd" || exit 1
LD_PRELOAD=$faketime_lib FAKETIME="+0 x50" FAKETIME_NO_CACHE=1 SDL_AUDIODRIVER=dummy \
  "$program" >"$work/stdout" 2>"$work/stderr"
echo \$? >"$work/rc"
exec sleep 600
RUN
tmux_start 80 25 "while [ ! -f $work/go ]; do sleep 0.05; done; . $work/go; . $work/run.sh"
x11_start 1280x1024 || exit 1
trap 'x11_cleanup; tmux_cleanup; rm -rf "$work"' EXIT
echo "export DISPLAY=$DISPLAY" >"$work/go"

tmux_wait_for "Press any key to continue..." 60 || exit 1
tmux_keys x

case "$mode" in
  plays)
    window=$(x11_wait_window Zodaruv 20) || exit 1
    sleep 0.5
    read -r wx wy _ww _wh < <(x11_geometry "$window")
    "$picture" expect "$work" || exit 1
    x11_screenshot "$work/shot.ppm"
    "$picture" compare "$work/piano.ppm" "$work/shot.ppm" "$wx" "$wy" 2 ||
      fail "the window does not show the piano picture drawn with the installed driver and fonts"
    icon=$4
    "$(dirname "$picture")/x11_window_icon" "$window" "$work/icon.ppm" || fail "the window has no icon"
    convert "$work/icon.ppm" rgb:"$work/icon.rgb" && convert "$icon" rgb:"$work/installed.rgb" &&
      cmp -s "$work/icon.rgb" "$work/installed.rgb" || fail "the window's icon is not $icon"
    xdotool key Escape
    wait_for_file "$work/rc" 20 || exit 1
    [ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc"), not 0"
    [ "$(tmux_row 23)" = " For lamers. By lamers." ] || fail "the credits' row 23 reads '$(tmux_row 23)'"
    [ ! -s "$work/stderr" ] || fail "standard error: $(head -c 300 "$work/stderr")"
    ;;
  no_data)
    folder=$4
    wait_for_file "$work/rc" 20 || exit 1
    echo "standard error: $(cat "$work/stderr")"
    [ "$(cat "$work/rc")" = 1 ] || fail "exit code $(cat "$work/rc"), not 1"
    [ "$(tmux_row 0)" = "BGI Error: Graphics not initialized (use InitGraph)" ] ||
      fail "row 0 reads '$(tmux_row 0)'"
    [ "$(wc -l <"$work/stderr")" = 1 ] || fail "standard error is not one line: $(cat "$work/stderr")"
    grep -qF "searched" "$work/stderr" && grep -qF "$folder" "$work/stderr" ||
      fail "standard error does not name $folder: $(cat "$work/stderr")"
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac

finish

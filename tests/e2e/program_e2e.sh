#!/bin/bash
# The whole program as a user meets it: in an 80x25 terminal (tmux), with its
# window on an X display (Xvfb), its speaker going to SDL's disk audio
# driver and to a --record file. Calibrates for real (about 100 s), plays
# keys sent to the window, and ends on the credits with the terminal as it
# was.
# Usage: program_e2e.sh ZODARUV AUDIO_ANALYSE PICTURE_TOOL GRAB_WHEN
set -u
here=$(dirname "$0")
. "$here/../support/check_lib.sh"
check_name="program end to end"
. "$here/../support/tmux_lib.sh"
. "$here/../support/x11_lib.sh"

zodaruv=$(realpath "$1")
analyse=$(realpath "$2")
picture=$(realpath "$3")
grab_when=$(realpath "$4")
work=$(mktemp -d)

# The pane waits for the go file, so that the display is known before the
# program starts; it runs from an empty folder, so the driver and font files
# can only come from drive D: beside the executable.
cat >"$work/run.sh" <<RUN
cd "$work/cwd" || exit 1
stty -g >"$work/stty.before"
"$zodaruv" --record "$work/played.wav" >"$work/stdout" 2>"$work/stderr"
echo \$? >"$work/rc"
stty -g >"$work/stty.after"
exec sleep 600
RUN
mkdir "$work/cwd"
tmux_start 80 25 "while [ ! -f $work/go ]; do sleep 0.05; done; . $work/go; . $work/run.sh"
x11_start 1280x1024 || exit 1
trap 'x11_cleanup; tmux_cleanup; rm -rf "$work"' EXIT
# Whole or not at all: the pane reads it as soon as it is there.
cat >"$work/go.part" <<GO
export DISPLAY=$DISPLAY SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/audio.raw
GO
mv "$work/go.part" "$work/go"

tmux_wait_for "please  wait...10" 30 || exit 1
tmux_wait_for "Press any key to continue..." 150 || exit 1
coef=$(tmux_row 13 | cut -c36-45)
# The clock counts hundredths, so a real wait may come out a hundredth long.
[[ "$coef" =~ ^\ {5}(1\.000|0\.999|1\.001)$ ]] || fail "the coefficient reads '$coef', not about 1.000"
tmux_keys x

window=$(x11_wait_window Zodaruv 20) || exit 1
sleep 0.5

read -r wx wy ww wh < <(x11_geometry "$window")
[ "$ww $wh" = "1280 960" ] || fail "the window is ${ww}x${wh}, not 1280x960"

# What the window shows is the picture as the library drew it, pixel for
# pixel: before a note, during one (its box black) and after it.
"$picture" expect "$work" || exit 1
cp "$work/piano.ppm" "$work/before.expected.ppm"
x11_screenshot "$work/before.ppm"
"$picture" compare "$work/before.expected.ppm" "$work/before.ppm" "$wx" "$wy" 2 || fail "the piano picture differs"
# The screen is taken the moment the box turns black, so the check holds on a
# slow machine too; then the whole of it must be the note's picture.
"$grab_when" $((wx + 2 * 40)) $((wy + 2 * 207)) 000000 "$work/note.shot.ppm" 2 &
grabber=$!
sleep 0.1
xdotool key q
wait "$grabber" || fail "the q box never turned black on the screen"
"$picture" compare "$work/note.ppm" "$work/note.shot.ppm" "$wx" "$wy" 2 || fail "the picture during q's note differs"
sleep 0.4
x11_screenshot "$work/after.ppm"
"$picture" compare "$work/piano.ppm" "$work/after.ppm" "$wx" "$wy" 2 || fail "the picture after q's note differs"

# Typed faster than they play: each still plays for its full length, in order.
xdotool key --delay 30 k apostrophe semicolon
sleep 1.2
xdotool key Escape

wait_for_file "$work/rc" 20 || exit 1
sleep 0.2
[ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc"), not 0"
[ ! -s "$work/stdout" ] || fail "standard output is not empty: $(head -c 200 "$work/stdout")"
cmp -s "$work/stty.before" "$work/stty.after" || fail "the terminal's modes were not restored"
[ "$(tmux_row 22)" = "                                                    03-08-24-21-52" ] ||
  fail "row 22 reads '$(tmux_row 22)'"
[ "$(tmux_row 23)" = " For lamers. By lamers." ] || fail "row 23 reads '$(tmux_row 23)'"
[ "$(tmux_format '#{cursor_y} #{cursor_x}')" = "23 23" ] ||
  fail "the cursor is left at $(tmux_format '#{cursor_y} #{cursor_x}'), not row 23, column 23"
for row in 0 10 20 21 24; do
  [ -z "$(tmux_row $row | tr -d ' ')" ] || fail "row $row is not empty: '$(tmux_row $row)'"
done
xdotool search --name '^Zodaruv$' >/dev/null 2>&1 && fail "the window is still there after the end"

# The speaker: four notes, each its timer pitch, about 200 ms, in order;
# in SDL's audio and in the --record file each lasts its wait to the sample.
expect_notes "$analyse" "$work/audio.raw" 195 205 150 467 650 595
read -r wait_lo wait_hi < <(awk -v c="$coef" 'BEGIN { print int((c - 0.0005) * 200), int((c + 0.0005) * 200) }')
expect_lengths "SDL's audio" "$work/audio.raw.tones" "$wait_lo" "$wait_hi"
tail -c +45 "$work/played.wav" >"$work/played.raw"
"$analyse" "$work/played.raw" 48000 s16 >"$work/played.tones" || fail "the --record file could not be analysed"
expect_eq "notes in the --record file" "$(wc -l <"$work/played.tones")" 4
expect_lengths "the --record file" "$work/played.tones" "$wait_lo" "$wait_hi"

finish

#!/usr/bin/env bash
# The benchmark's pictures, as SVG, from the note lists of a run:
#   pictures.sh DATA OUT
# DATA holds program.notes and floor.notes (key_to_sink_figures' lists),
# naive.latencies (piano_sound_figures' list for SDL's default buffer),
# load.notes (the program's loaded run) and spectrum.txt (note_spectrum's
# lines). Draws key_to_sound.svg, spectrum.svg and note_length.svg into
# OUT; a picture whose data is missing is left out.
set -uo pipefail
data=$1 out=$2
mkdir -p "$out"
svg="set terminal svg size 720,400 dynamic font 'DejaVu Sans,12' background '#ffffff'"
# Latencies only: the first field of a note list, missing notes left out.
latencies() { awk '$1 != "-" { print $1 }' "$1"; }
if [ -s "$data/program.notes" ] && [ -s "$data/naive.latencies" ]; then
  latencies "$data/program.notes" >"$data/program.latencies"
  [ -s "$data/floor.notes" ] && latencies "$data/floor.notes" >"$data/floor.latencies"
  gnuplot <<PLOT
set terminal svg size 720,520 dynamic font 'DejaVu Sans,12' background '#ffffff'
set output '$out/key_to_sound.svg'
set multiplot layout 2,1 title 'Key (XTEST) to the first sample at the sink, one point a note'
set yrange [0:4]
set ytics ('floor client' 1, 'zodaruv' 2, 'naive buffer' 3)
set grid xtics
set key off
set title 'all of them'
plot '$data/floor.latencies' using 1:(1 + (rand(0) - 0.5) * 0.5) with points pt 7 ps 0.3 lc rgb '#888888', \
     '$data/program.latencies' using 1:(2 + (rand(0) - 0.5) * 0.5) with points pt 7 ps 0.3 lc rgb '#0060c0', \
     '$data/naive.latencies' using 1:(3 + (rand(0) - 0.5) * 0.5) with points pt 7 ps 0.3 lc rgb '#c03000'
set title 'the first 12 ms'
set xlabel 'milliseconds'
set xrange [-3:12]
set yrange [0:3]
set ytics ('floor client' 1, 'zodaruv' 2)
replot
unset multiplot
PLOT
fi
if [ -s "$data/spectrum.txt" ]; then
  gnuplot <<PLOT
$svg
set output '$out/spectrum.svg'
set title "A note of zodaruv's as recorded at PulseAudio's sink ($(awk '{ printf "%.1f", $1 }' "$data/spectrum.hz" 2>/dev/null) Hz)"
set xlabel 'Hz'
set ylabel 'dB against the fundamental'
set xrange [0:24000]
set yrange [-160:5]
set grid
plot '$data/spectrum.txt' using 1:3 with lines lw 1 lc rgb '#c03000' title 'naive square, edges on the nearest sample', \
     '' using 1:2 with lines lw 1 lc rgb '#0060c0' title 'zodaruv'
PLOT
fi
if [ -s "$data/load.notes" ]; then
  awk '$1 != "-" && $3 == 0 { print NR, $2 }' "$data/load.notes" >"$data/length.errors"
  gnuplot <<PLOT
$svg
set output '$out/note_length.svg'
set title "Each note's length against the program's wait: zodaruv through PulseAudio as root, every core loaded"
set xlabel 'note'
set ylabel 'samples at 48 kHz (1 = 20.8 µs)'
set grid
set key off
plot '$data/length.errors' using 1:2 with points pt 7 ps 0.3 lc rgb '#0060c0'
PLOT
fi

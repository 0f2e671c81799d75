# Pairs each tone a player played (hz divisor shortest_ns longest_ns: its
# time on, from stamps around its two changes) with the one found in the
# recording (onset length_samples length_ms frequency periods), 48 kHz:
# each must be at the timer's pitch (within 0.2%) and within one sample of
# the time the player measured. With -v min_ms=... -v max_ms=..., its length
# in milliseconds must lie between them too. want: how many were played.
NF != 9 { bad = 1; print "FAIL: line " NR " does not pair a played tone with a recorded one: " $0; next }
{
  exact = 1193181 / $2
  shortest = $3 * 48000 / 1e9
  longest = $4 * 48000 / 1e9
  got = $6
  pitch = ($8 - exact) / exact
  off = got > longest ? got - longest : got < shortest ? got - shortest : 0
  printf "%4d Hz: %.4f Hz (timer %.4f, %+.4f%%), %.2f samples = %.3f ms, waited %.2f-%.2f samples (%+.2f)\n",
         $1, $8, exact, 100 * pitch, got, $7, shortest, longest, off
  if (pitch > 0.002 || pitch < -0.002) { bad = 1; print "FAIL: pitch" }
  if (min_ms != "" && ($7 < min_ms || $7 > max_ms)) { bad = 1; print "FAIL: length" }
  if (off > 1 || off < -1) { bad = 1; print "FAIL: not the measured length" }
}
END {
  if (NR != want) { bad = 1; print "FAIL: " NR " lines for " want " tones" }
  if (bad) exit 1
  print "all " want " tones as played"
}

# The checks of an end-to-end script. Source it first: a failed check says
# "FAIL: ..." on standard error (or into the file $check_log names, for a
# run whose report is gathered later) and is counted; finish ends the script
# on the count, naming it $check_name (the script's name unless set).

failures=0
check_name=${check_name:-$(basename "$0" .sh)}
# Preloaded into a program alone, so that its clock, and no tool's, runs fast.
faketime_lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1

fail() {
  if [ -n "${check_log:-}" ]; then echo "FAIL: $*" >>"$check_log"; else echo "FAIL: $*" >&2; fi
  failures=$((failures + 1))
}

# expect_eq WHAT ACTUAL EXPECTED
expect_eq() {
  if [ "$2" == "$3" ]; then
    echo "ok: $1"
  else
    fail "$(printf '%s' "$1: got '$2', expected '$3'" | cat -v)"
  fi
}

# expect_match WHAT TEXT REGEX
expect_match() {
  if [[ $2 =~ $3 ]]; then
    echo "ok: $1"
  else
    fail "$(printf '%s' "$1: '$2' does not match '$3'" | cat -v)"
  fi
}

# finish: exit 0 when no check failed, 1 otherwise; a script that has more
# to show on a failure defines show_on_failure.
finish() {
  if [ "$failures" -eq 0 ]; then
    echo "PASS: $check_name"
    exit 0
  fi
  if declare -F show_on_failure >/dev/null; then show_on_failure; fi
  echo "FAILED: $check_name ($failures)"
  exit 1
}

# give_up: a wait that timed out; nothing after it can be checked.
give_up() {
  failures=$((failures + 1))
  finish
}

# wait_for_file FILE [SECONDS]: until FILE exists and is not empty.
wait_for_file() {
  local file=$1 seconds=${2:-20}
  local deadline=$((SECONDS + seconds))
  while [ ! -s "$file" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "timed out waiting for $file" >&2
      return 1
    fi
    sleep 0.05
  done
}

# remove_work: the work folder $work goes, unless KEEP_WORK=1 asks to keep
# it for a look.
remove_work() {
  if [ -n "${KEEP_WORK:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
  remove_faketime_leftovers
}

# A program given libfaketime that is killed, or ends without its exit
# handlers, leaves its shared memory in /dev/shm; thousands of them slow
# every sound client's start, which reads that folder. Those of processes
# that are gone go.
remove_faketime_leftovers() {
  local file pid
  for file in /dev/shm/faketime_shm_*; do
    pid=${file##*_}
    [ -e "$file" ] && [[ $pid =~ ^[0-9]+$ ]] && [ ! -d "/proc/$pid" ] || continue
    rm -f "$file" "/dev/shm/sem.faketime_sem_$pid"
  done
}

# expect_notes AUDIO_ANALYSE RECORDING MIN_MS MAX_MS HZ...: the recording
# (48 kHz, 32-bit float) holds exactly these notes in this order, each at
# its timer pitch (within 0.2%) and lasting more than MIN_MS and less than
# MAX_MS.
expect_notes() {
  local analyse=$1 recording=$2 min_ms=$3 max_ms=$4
  shift 4
  local expected=("$@") tones i exact _onset _samples ms hz _periods
  "$analyse" "$recording" 48000 f32 >"$recording.tones" || fail "the audio could not be analysed"
  cat "$recording.tones"
  mapfile -t tones <"$recording.tones"
  [ "${#tones[@]}" = "${#expected[@]}" ] || fail "${#tones[@]} tones in the audio, not ${#expected[@]}"
  for i in "${!expected[@]}"; do
    read -r _onset _samples ms hz _periods <<<"${tones[$i]:-0 0 0 0 0}"
    exact=$(awk -v f="${expected[$i]}" 'BEGIN { printf "%.4f", 1193181 / int(1193181 / f) }')
    awk -v hz="$hz" -v exact="$exact" -v ms="$ms" -v min="$min_ms" -v max="$max_ms" \
      'BEGIN { exit !(hz > exact * 0.998 && hz < exact * 1.002 && ms > min && ms < max) }' ||
      fail "tone $i: $hz Hz for $ms ms, not $exact Hz for $min_ms to $max_ms ms"
  done
}

# expect_lengths WHAT TONES WAIT_LO WAIT_HI [FIRST_SAMPLES [ALL_SAMPLES]]:
# each note of an analysis (TONES, as expect_notes leaves it, 48 kHz) lasts
# the program's wait, WAIT_LO or WAIT_HI ms (the two a coefficient's
# rounding to three decimals leaves possible), within a sample; the first
# note up to FIRST_SAMPLES longer, every one up to ALL_SAMPLES.
expect_lengths() {
  awk -v what="$1" -v lo="$3" -v hi="$4" -v first="${5:-1}" -v all="${6:-1}" '
    { limit = NR == 1 && first > all ? first : all; ok = 0
      for (w = lo; w <= hi; ++w) if ($2 >= w * 48 - 1 && $2 <= w * 48 + limit) ok = 1
      if (!ok) { printf "%s: note %d lasts %.2f samples, its wait %d to %d ms\n", what, NR, $2, lo, hi; bad = 1 } }
    END { exit bad }' "$2" >"$2.long" || fail "$(cat "$2.long")"
}

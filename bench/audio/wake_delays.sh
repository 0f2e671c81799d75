#!/usr/bin/env bash
# wake_delays.sh SERVER_PID... -- COMMAND...: runs COMMAND under the kernel
# scheduler's trace and prints, besides COMMAND's own output, how long the
# sound server's threads and COMMAND's waited to run once woken (from
# sched_waking to being switched in), as "KEY VALUE" lines. On a virtual
# machine an idle processor takes its wake-up interrupt when the host gets
# round to it; every such wait of the server's or the speaker's is time the
# stream's buffer must cover. Needs root and tracefs; without them prints
# nothing of its own and runs COMMAND alone.
set -uo pipefail
servers=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do servers+=("$1"); shift; done
shift
tracing=/sys/kernel/tracing
if ! mountpoint -q "$tracing" && ! mount -t tracefs nodev "$tracing" 2>/dev/null; then
  exec "$@"
fi
work=$(mktemp -d)
saved_size=$(cat "$tracing/buffer_size_kb")
restore() {
  echo 0 >"$tracing/tracing_on"
  : >"$tracing/set_event"
  echo "$saved_size" >"$tracing/buffer_size_kb"
  : >"$tracing/trace"
  rm -rf "$work"
}
trap restore EXIT
echo 0 >"$tracing/tracing_on"
: >"$tracing/trace"
echo 65536 >"$tracing/buffer_size_kb"
printf 'sched:sched_waking\nsched:sched_switch\n' >"$tracing/set_event"

# The threads to follow, gathered while COMMAND runs: its own start later.
threads() { local pid; for pid in "$@"; do ls "/proc/$pid/task" 2>/dev/null; done; }
start_ns=$(date +%s%N)
echo 1 >"$tracing/tracing_on"
"$@" &
command=$!
threads "${servers[@]}" >"$work/tids"
while kill -0 "$command" 2>/dev/null; do
  threads "$command" >>"$work/tids"
  sleep 0.2
done
wait "$command"
status=$?
echo 0 >"$tracing/tracing_on"
end_ns=$(date +%s%N)
cat "$tracing/trace" >"$work/trace"

sort -u "$work/tids" | awk -v seconds="$(((end_ns - start_ns) / 1000000))e-3" '
  FNR == NR { if (!($1 in want)) threads++; want[$1] = 1; next }
  /LOST|overrun/ { lost = 1 }
  {
    ts = ""
    for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+\.[0-9]+:$/) { ts = substr($i, 1, length($i) - 1); break }
    if (ts == "") next
    if ($0 ~ /sched_waking:/ && match($0, / pid=[0-9]+/)) {
      p = substr($0, RSTART + 5, RLENGTH - 5)
      if ((p in want) && !(p in woken)) woken[p] = ts
    } else if ($0 ~ /sched_switch:/ && match($0, /next_pid=[0-9]+/)) {
      p = substr($0, RSTART + 9, RLENGTH - 9)
      if (p in woken) {
        ms = (ts - woken[p]) * 1000
        delete woken[p]
        wakes++
        if (ms > 1) over1++
        if (ms > 2) over2++
        if (ms > worst) worst = ms
      }
    }
  }
  END {
    printf "traced_seconds %.1f\n", seconds
    printf "traced_threads %d\n", threads
    printf "wakes %d\n", wakes
    printf "wakes_later_than_1ms %d\n", over1
    printf "wakes_later_than_2ms %d\n", over2
    printf "wake_latest_ms %.2f\n", worst
    if (lost) print "trace_lost_events 1"
  }' - "$work/trace"
exit "$status"

# Every core kept busy by other processes, as on a loaded desktop.
# busy_start [NICE]: one spinning process per core, at NICE (0 unless given);
# stopped by busy_stop, or on exit. Several starts stack up; one stop ends
# them all.
. "$(dirname "${BASH_SOURCE[0]}")/exit_trap_lib.sh"

BUSY_LIB_PIDS=()
BUSY_LIB_TRAPPED=

busy_start() {
  local nice=${1:-0} _
  if [ -z "$BUSY_LIB_TRAPPED" ]; then
    exit_trap_first busy_stop
    BUSY_LIB_TRAPPED=1
  fi
  for _ in $(seq "$(nproc)"); do
    nice -n "$nice" bash -c 'while :; do :; done' </dev/null >/dev/null 2>&1 &
    BUSY_LIB_PIDS+=($!)
  done
}

busy_stop() {
  [ ${#BUSY_LIB_PIDS[@]} -gt 0 ] || return 0
  # KILL: a spinner not yet past its fork is still a copy of this shell, and
  # would run this shell's exit trap on a TERM.
  kill -KILL "${BUSY_LIB_PIDS[@]}" 2>/dev/null || true
  wait "${BUSY_LIB_PIDS[@]}" 2>/dev/null || true
  BUSY_LIB_PIDS=()
}

# Jobs side by side, a new one as soon as one ends: a slow one holds up no
# others, and as many run at once all the way to the last.
# pool_run PARALLEL JOB ARG...: JOB ARG in the background for each ARG, at
# most PARALLEL at a time; sets pool_failed to how many ended in failure.
pool_run() {
  local parallel=$1 job=$2 arg
  shift 2
  local -A running=()
  pool_failed=0
  for arg in "$@"; do
    while [ ${#running[@]} -ge "$parallel" ]; do pool_lib_reap; done
    "$job" "$arg" &
    running[$!]=1
  done
  while [ ${#running[@]} -gt 0 ]; do pool_lib_reap; done
}

# One of pool_run's jobs ended: counted, and its place free.
pool_lib_reap() {
  local pid status
  wait -n -p pid "${!running[@]}"
  status=$?
  unset "running[$pid]"
  [ "$status" = 0 ] || pool_failed=$((pool_failed + 1))
}

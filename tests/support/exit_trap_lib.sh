# exit_trap_first COMMAND: runs COMMAND on exit, before what the EXIT trap
# already runs, so that each helper library cleans up after itself whatever
# the script and the other libraries set.
exit_trap_first() {
  local previous
  previous=$(trap -p EXIT | sed -E "s/^trap -- '(.*)' EXIT$/\1/")
  trap "$1; $previous" EXIT
}

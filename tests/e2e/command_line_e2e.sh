#!/bin/bash
# The program's command line, run as a user would: --help and --version
# answer on standard output, anything else is refused on standard error with
# exit code 2; all of them with no terminal and no display, so none of them
# may have started the program itself.
# Usage: command_line_e2e.sh PROGRAM VERSION
set -u
. "$(dirname "$0")/../support/check_lib.sh"
check_name="command line"
program=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# expect ARGS... -- RC STDOUT_PATTERN STDERR_PATTERN (grep -E; "" for empty)
expect() {
  local args=()
  while [ "$1" != "--" ]; do
    args+=("$1")
    shift
  done
  local rc=$2 out=$3 err=$4 got
  timeout 5 setsid -w env -u DISPLAY -u WAYLAND_DISPLAY "$program" "${args[@]}" </dev/null >"$work/out" 2>"$work/err"
  got=$?
  local what="zodaruv ${args[*]}"
  [ "$got" = "$rc" ] || fail "$what: exit code $got, not $rc"
  for stream in out err; do
    local pattern=$out
    [ "$stream" = err ] && pattern=$err
    if [ -z "$pattern" ]; then
      [ ! -s "$work/$stream" ] || fail "$what: std$stream is not empty: $(head -c 200 "$work/$stream")"
    else
      grep -qE -- "$pattern" "$work/$stream" || fail "$what: std$stream lacks /$pattern/: $(head -c 200 "$work/$stream")"
    fi
  done
}

expect --help -- 0 "^Usage: zodaruv \[--help \| --version \| --record FILE.wav\]$" ""
for code in 0 1 2 200 203 255; do expect --help -- 0 "^  $code  " ""; done
expect --help -- 0 "Esc" ""
expect --version -- 0 "^zodaruv $version$" ""
[ "$(timeout 5 "$program" --version)" = "zodaruv $version" ] || fail "--version prints more than the one line"
expect -h -- 2 "" "^zodaruv: unexpected argument '-h'$"
expect --frobnicate -- 2 "" "^Usage: zodaruv"
expect --help extra -- 2 "" "unexpected argument 'extra'"
expect --version --help -- 2 "" "unexpected argument '--help'"
expect "" -- 2 "" "unexpected argument ''"
expect $'\e[2J' -- 2 "" "unexpected argument '\\\\x1b\[2J'"
[ "$(timeout 5 "$program" --help)" = "$(timeout 5 "$program" -h 2>&1 | tail -n +3)" ] ||
  fail "the usage on refusal is not the usage of --help"
# Output that cannot be written is a failure, not a success.
timeout 5 "$program" --version >/dev/full 2>/dev/null && fail "--version into a full device exited 0"

finish

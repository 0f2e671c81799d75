#!/usr/bin/env bash
# Only the entry's start-up sets the environment: another thread may be in
# getenv at any later moment (libfaketime reads it on every clock reading).
# The link map's cross references name every object of the program that
# refers to setenv, putenv, unsetenv or clearenv.
set -euo pipefail
map=$1
[ -s "$map" ] || { echo "FAIL: no link map at $map"; exit 1; }
refs=$(awk '
  /^[^ \t]/ { symbol = $1; sub(/@.*/, "", symbol); next }
  /^[ \t]/ && (symbol == "setenv" || symbol == "putenv" || symbol == "unsetenv" || symbol == "clearenv") {
    file = $1
    if (file !~ /\.so(\.[0-9]+)*$/) print symbol " " file
  }' "$map" | sort -u)
allowed='(process_environment\.cpp\.o\)?)$'
echo "$refs" | grep -Eq "^setenv .*$allowed" ||
  { echo "FAIL: the map shows no setenv from the start-up environment; refs:"; echo "$refs"; exit 1; }
others=$(echo "$refs" | grep -Ev " .*$allowed" || true)
if [ -n "$others" ]; then
  echo "FAIL: the environment is set from outside the start-up:"
  echo "$others"
  exit 1
fi
echo "ok: only the start-up sets the environment"

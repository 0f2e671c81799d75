#!/usr/bin/env bash
# X protocol errors do not end the program: the window's probe makes them
# under a private Xvfb, before and after reopening the window, and must live
# on with one line on standard error for all of them.
# Usage: x11_errors_e2e.sh X11_ERROR_PROBE
set -uo pipefail
source "$(dirname "$(realpath "$0")")/../support/check_lib.sh"
source "$(dirname "$(realpath "$0")")/../support/x11_lib.sh"
check_name="X protocol errors"
probe=$(realpath "$1")
work=$(mktemp -d)
x11_start 800x600 || exit 1
trap 'x11_cleanup; rm -rf "$work"' EXIT
timeout 30 "$probe" >"$work/out" 2>"$work/err" </dev/null
rc=$?
[ "$rc" = 0 ] || fail "exit code $rc, not 0"
[ "$(cat "$work/out")" = survived ] || fail "the probe printed '$(cat "$work/out")'"
[ "$(wc -l <"$work/err")" = 1 ] || fail "$(wc -l <"$work/err") lines on standard error, not one"
grep -q "X error ignored: BadWindow" "$work/err" || fail "standard error: $(head -c 300 "$work/err")"
cat "$work/err"
finish

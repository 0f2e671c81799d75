#!/bin/bash
# The map in docs/architecture.md is the one its source draws now.
# Usage: architecture_picture_e2e.sh MAP.dot COMMITTED.svg
set -u
. "$(dirname "$0")/../support/check_lib.sh"
check_name="the architecture map is its source's"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dot -Tsvg "$1" -o "$work/now.svg" || exit 1
cmp -s "$work/now.svg" "$2" || fail "$2 is not what $1 draws; run scripts/architecture_picture.sh and commit it"
finish

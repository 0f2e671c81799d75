#!/bin/bash
# The README's picture is the one the program draws now, pixel for pixel.
# Usage: readme_picture_e2e.sh MAKE_ICONS DRIVE_D COMMITTED.png
set -u
. "$(dirname "$0")/../support/check_lib.sh"
check_name="the README's picture is the program's"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" "$2" --picture "$work/now.png" || exit 1
convert "$work/now.png" rgb:"$work/now.rgb" && convert "$3" rgb:"$work/committed.rgb" || exit 1
cmp -s "$work/now.rgb" "$work/committed.rgb" ||
  fail "$3 is not the picture the program draws; run scripts/picture.sh and commit it"
finish

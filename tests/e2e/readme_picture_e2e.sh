#!/bin/bash
# The README's picture is the one the program draws now, pixel for pixel.
# Usage: readme_picture_e2e.sh MAKE_ICONS DRIVE_D COMMITTED.png
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" "$2" --picture "$work/now.png" || exit 1
convert "$work/now.png" rgb:"$work/now.rgb" && convert "$3" rgb:"$work/committed.rgb" || exit 1
if cmp -s "$work/now.rgb" "$work/committed.rgb"; then
  echo "the README's picture is the program's"
  exit 0
fi
echo "FAIL: $3 is not the picture the program draws; run scripts/picture.sh and commit it" >&2
exit 1

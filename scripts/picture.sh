#!/usr/bin/env bash
# Draws the piano picture as the program does and writes it to
# docs/piano.png for the README (after a change to the picture, run this and
# commit the file; a test compares the two).
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build ] || scripts/build.sh
cmake --build build --target make_icons zodaruv_drive_d
build/tools/make_icons build/drive-d --picture docs/piano.png
echo "wrote docs/piano.png"

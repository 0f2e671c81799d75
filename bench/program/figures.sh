#!/usr/bin/env bash
# Prints the whole piano's figures on a private Xvfb with SDL's disk audio
# driver: key press to tone and to blanked box, note lengths in the audio,
# heap and memory after 10,000 notes. About 30 seconds.
# Usage: bench/program/figures.sh [BUILD_DIR]   (default: build)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
cmake --build "$build" --target program_figures >/dev/null || exit 1
. "$here/../../tests/support/x11_lib.sh"
x11_start 1280x1024 || exit 1
audio=$(mktemp)
trap 'x11_cleanup; rm -f "$audio"' EXIT
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" "$build/program_figures" "$audio" </dev/null

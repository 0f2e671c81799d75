#!/usr/bin/env bash
# Prints the terminal console's figures: start to cleared screen, CPU of a
# whole calibration, the error of each 10,000 ms wait. About 100 seconds for
# the run on the real clock, then a few for one sped up by libfaketime.
# Usage: bench/terminal/figures.sh [BUILD_DIR]   (default: build)
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target zodaruv terminal_figures >/dev/null
"$build/terminal_figures" "$build/zodaruv"
echo
"$build/terminal_figures" "$build/zodaruv" 50

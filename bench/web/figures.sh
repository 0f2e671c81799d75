#!/usr/bin/env bash
# Prints the web page's figures: builds the page (scripts/web.sh) and uses
# the native build's tools and the web test's node packages. The page's
# own figures (load, keys, sound, CPU), then its clock's: how the ways to
# wake a hidden page keep time, and FRONT + HIDDEN + INTENSIVE (hidden under
# Chromium's intensive throttling) whole calibrations at the real clock side
# by side, with how late each wait ended (about ten minutes).
#   bench/web/figures.sh [BUILD_DIR [NOTES [FRONT HIDDEN INTENSIVE]]]   (default build 30 20 5 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
"$root/scripts/web.sh" >/dev/null
(cd "$root/tests/e2e/web" && { [ -d node_modules/puppeteer-core ] || PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund; })
work=$(mktemp -d -t zodaruv-web-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
node "$root/bench/web/figures.mjs" "$root/build-web/site" "$build" "$work" "${2:-30}"
node "$root/bench/web/clock_figures.mjs" "$root/build-web/site" "$build" "$work" "${3:-20}" "${4:-5}" "${5:-5}"

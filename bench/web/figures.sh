#!/usr/bin/env bash
# Prints the web page's figures: builds the page (scripts/web.sh) and uses
# the native build's tools and the web test's node packages.
#   bench/web/figures.sh [BUILD_DIR]   (default build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
"$root/scripts/web.sh" >/dev/null
(cd "$root/tests/e2e/web" && { [ -d node_modules/puppeteer-core ] || PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund; })
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node "$root/bench/web/figures.mjs" "$root/build-web/site" "$build" "$work" "${2:-30}"

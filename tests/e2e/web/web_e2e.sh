#!/usr/bin/env bash
# The web page end to end: builds build-web/ (scripts/web.sh), installs the
# test's own node packages from its lock file, and drives the page in
# headless Chromium.
#   web_e2e.sh TOOLS_DIR [SCENARIO...]   (the native picture_tool, audio_analyse,
#                                        canvas_text_reader; the scenarios of
#                                        web_e2e.mjs, all unless named)
#   web_e2e.sh --build                   only builds, for runs side by side
#   web_e2e.sh --built TOOLS_DIR [SCENARIO...]   drives the page built before
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build() {
  ZODARUV_JOBS=${ZODARUV_JOBS:-4} "$root/scripts/web.sh"
  cd "$here"
  if [ ! -d node_modules/puppeteer-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    # Chromium comes from Debian, not from the package.
    PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund
  fi
}
case ${1:-} in
  --build) build; exit 0 ;;
  --built) shift ;;
  *) build ;;
esac
tools=$1
shift
cd "$here"
work=$(mktemp -d -t zodaruv-web-e2e.XXXXXX)
trap 'rm -rf "$work"' EXIT
node web_e2e.mjs "$root/build-web/site" "$tools" "$work" "$@"

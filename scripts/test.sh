#!/usr/bin/env bash
# Installs, builds and runs every test, end-to-end ones included; with
# --quick, only the unit tests (seconds, no display or terminal needed).
set -euo pipefail
cd "$(dirname "$0")/.."
labels=()
case "${1:-}" in
  "") ;;
  --quick) labels=(-L unit) ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
scripts/deps.sh --test
scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)" "${labels[@]}"

#!/usr/bin/env bash
# Installs, builds and runs every test, end-to-end ones included.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"

#!/usr/bin/env bash
# Draws docs/architecture.svg, the map at the top of docs/architecture.md,
# from docs/architecture.dot with graphviz (after a change to the map, run
# this and commit both; a test compares them).
set -euo pipefail
cd "$(dirname "$0")/.."
dot -Tsvg docs/architecture.dot -o docs/architecture.svg
echo "wrote docs/architecture.svg"

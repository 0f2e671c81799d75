#!/usr/bin/env bash
# Builds the web page into build-web/site/ with Debian's emscripten, offline:
# the converters natively first (build-web/tools), then the program to
# WebAssembly (build-web/wasm).
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten runs on the system node, which does not look in
# Debian's own node modules by itself.
export NODE_PATH=/usr/share/nodejs
jobs=${ZODARUV_JOBS:-$(nproc)}
cmake -S . -B build-web/tools -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZODARUV_BUILD_BENCH=OFF >/dev/null
cmake --build build-web/tools -j "$jobs" --target make_driver make_stroke_font make_bitmap_font make_text_mode_font make_icons
emcmake cmake -S . -B build-web/wasm -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DZODARUV_BUILD_BENCH=OFF -DZODARUV_NATIVE_TOOLS="$PWD/build-web/tools/tools" >/dev/null
cmake --build build-web/wasm -j "$jobs"
rm -rf build-web/site
cp -r build-web/wasm/site build-web/site
echo "web page: build-web/site/index.html"

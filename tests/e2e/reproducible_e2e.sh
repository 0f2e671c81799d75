#!/bin/bash
# Two copies of the tree at different paths, each built the same way, give
# the same stripped program, byte for byte (build ID included): nothing of
# where the tree or its build lay may end up in it.
# Usage: reproducible_e2e.sh [BUILD_TYPE]
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source_dir=$(realpath "$here/../..")
build_type=${1:-RelWithDebInfo}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One builds inside its tree, the other beside it.
copies=("$work/a/zodaruv" "$work/second/place/deeper/zodaruv-copy")
builds=("$work/a/zodaruv/build" "$work/second/build-elsewhere")
for i in 0 1; do
  copy=${copies[$i]}
  build=${builds[$i]}
  mkdir -p "$copy"
  # The tracked files as they are now, so that a change not yet committed is built too.
  (cd "$source_dir" && git ls-files -z | tar --null -T - -cf -) | tar -xf - -C "$copy"
  cmake -S "$copy" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_TESTING=OFF \
    -DZODARUV_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target zodaruv >/dev/null
  strip -o "$copy/zodaruv.stripped" "$build/zodaruv"
done

build_id() { readelf -n "$1" | sed -n 's/.*Build ID: //p'; }
a=${copies[0]}/zodaruv.stripped
b=${copies[1]}/zodaruv.stripped
if cmp "$a" "$b"; then
  echo "reproducible: the stripped programs are the same (build ID $(build_id "$a"))"
  exit 0
fi
echo "FAIL: the stripped programs differ (build IDs $(build_id "$a"), $(build_id "$b"))" >&2
for i in 0 1; do
  for path in "${copies[$i]}" "${builds[$i]}"; do
    echo "$path named $(grep -c -a -F "$path" "${copies[$i]}/zodaruv.stripped") times in its program" >&2
  done
done
exit 1

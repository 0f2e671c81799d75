#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# SECONDS (default 60), side by side, on a fresh copy of its seeds in
# fuzz/corpus/<target>/. Fails if any target crashes or breaks a property;
# the input that did it is left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
case "$seconds" in
  '' | *[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;;
esac
scripts/deps.sh --test
targets=(key_decoder driver_file stroke_font bitmap_text dos_path saved_image frame_painter)

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZODARUV_BUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DZODARUV_BUILD_BENCH=OFF
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake --build build-fuzz -j "$jobs" --target fuzzers

work=$PWD/build-fuzz
rm -rf "$work/corpus" "$work/artifacts" "$work/logs"
mkdir -p "$work/artifacts" "$work/logs"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/corpus/$target"
  cp fuzz/corpus/"$target"/* "$work/corpus/$target/"
  "$work/${target}_fuzzer" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/$target-" "$work/corpus/$target" \
    >"$work/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/logs/$target.log")
    echo "fuzz $target: ok, ${runs:-?} inputs in ${seconds} s"
  else
    failed=1
    echo "fuzz $target: FAILED (log: build-fuzz/logs/$target.log)"
    tail -n 40 "$work/logs/$target.log"
  fi
done
if [ "$failed" -ne 0 ]; then
  ls -l "$work/artifacts"
  exit 1
fi

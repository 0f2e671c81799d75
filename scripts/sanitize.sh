#!/usr/bin/env bash
# The unit tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), and the key buffer, the terminal's input thread, the
# recorder's writer and the speaker's follower under ThreadSanitizer
# (build-tsan/). Any report fails the run. The unit tests use the real
# clock; the program's resize test runs on libfaketime, which
# AddressSanitizer takes once told not to insist on coming first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --test
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
export CXX=${CXX:-clang++}
here=$PWD

configure() {
  local dir=$1 flags=$2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZODARUV_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags"
}

echo "-- AddressSanitizer and UndefinedBehaviorSanitizer: the unit tests"
configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=all"
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$here/scripts/lsan.supp:print_suppressions=0 \
  ctest --test-dir build-asan -L unit --output-on-failure -j "$jobs"

echo "-- AddressSanitizer and UndefinedBehaviorSanitizer: the program's window resized at every stage"
ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 \
  UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$here/scripts/lsan.supp:print_suppressions=0 \
  tests/e2e/window_stages_e2e.sh build-asan/zodaruv build-asan/text_mode_reader build-asan/picture_tool \
  build-asan/audio_analyse resize

echo "-- ThreadSanitizer: the key buffer across threads, the terminal's input thread, the recorder's writer, the speaker's follower"
configure build-tsan "-fsanitize=thread"
cmake --build build-tsan -j "$jobs" --target key_buffer_tests terminal_tests recording_tests speaker_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir build-tsan -R '^(KeyBufferThreadsTest|TtyTerminalTest|ToneRecorderTest|SpeakerFollows)\.' --output-on-failure -j "$jobs" \
  --repeat until-fail:3 --no-tests=error

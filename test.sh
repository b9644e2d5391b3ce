#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors,
# and runs every test through ctest. A second build without the windows proves that the
# engine needs no Qt Widgets.
set -euo pipefail
cd "$(dirname "$0")"
repo="$PWD"
source tools/packages.sh
bash tools/install-packages.sh "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

jobs=$(nproc)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

echo "== engine without windows"
cmake -S . -B build-engine -DCMAKE_BUILD_TYPE=Debug -DCALVETRA_BUILD_WINDOWS=OFF \
    -DCALVETRA_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-engine -j"$jobs"
(cd build-engine && ctest --output-on-failure -j"$jobs" --timeout 600)

echo "== full build with sanitizers"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DCALVETRA_SANITIZE=ON \
    -DCALVETRA_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-test -j"$jobs"

echo "== fuzzing the call-detail intake (short run)"
bash tools/run-fuzz.sh 20

echo "== tests"
# Real audio lines for the tests: a private PulseAudio with null sinks line1 ... line8.
audio_dir="$PWD/build-test/audio"
audio_env=$(bash tools/test-audio.sh start "$audio_dir")
eval "$audio_env"
trap 'bash "$repo/tools/test-audio.sh" stop "$audio_dir"' EXIT
cd build-test
ctest --output-on-failure -j"$jobs" --timeout 600

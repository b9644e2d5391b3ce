#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs the call-detail fuzzer for a bounded time.
#   tools/run-fuzz.sh [SECONDS]      default 60
# New inputs that the fuzzer finds go to build-fuzz/corpus; a crash leaves its input in
# build-fuzz/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
source tools/packages.sh
bash tools/install-packages.sh "${BUILD_PACKAGES[@]}" clang-14 libclang-rt-14-dev
cmake -S . -B build-fuzz -DCALVETRA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCALVETRA_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target calldetail_fuzzer >/dev/null
mkdir -p build-fuzz/corpus
cd build-fuzz
./fuzz/calldetail_fuzzer -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=1024 \
    -print_final_stats=1 corpus ../fuzz/corpus/calldetail 2>&1 | tail -n 12

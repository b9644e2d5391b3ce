#!/usr/bin/env bash
# Builds the benchmark programs (release) and runs them; the figures go into
# docs/performance.md by hand.
#   tools/run-benchmarks.sh [segment|capture|boundary|store|packtable|backlog|intake|burst|journal|monitor|filter|export|crashrestart|repair|waveform|recall ...]
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
bash tools/install-packages.sh "${BUILD_PACKAGES[@]}"
build=build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCALVETRA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target segment_bench capture_bench boundary_bench ingest_bench packtable_bench intake_bench \
    callburst_bench journal_bench monitor_bench filter_bench export_bench crashrestart_bench repair_bench waveform_bench recall_bench \
    Calvetra calvetra-admin >/dev/null
which=("$@")
[ ${#which[@]} -gt 0 ] || which=(segment capture boundary store packtable backlog intake burst journal monitor filter export repair waveform)

for bench in "${which[@]}"; do
    case "$bench" in
    segment)
        for minutes in 15 30 60; do "$build/bench/segment_bench" "$minutes"; done
        for minutes in 15 30 60; do "$build/bench/segment_bench" "$minutes" --rewrite; done
        ;;
    store) (cd "$build" && bench/ingest_bench store 30) ;;
    intake) (cd "$build" && bench/intake_bench 200) ;;
    burst) (cd "$build" && bench/callburst_bench 10000 10) ;;
    journal) (cd "$build" && bench/journal_bench 100000) ;;
    monitor) (cd "$build" && bench/monitor_bench 1200 && bench/monitor_bench 1200 --top) ;;
    # The year of day archives is written once and kept in the build folder for later runs.
    filter) (cd "$build" && bench/filter_bench 365 1000) ;;
    backlog) (cd "$build" && bench/ingest_bench backlog 1000) ;;
    export) (cd "$build" && bench/export_bench 1000 5) ;;
    packtable)
        (cd "$build" && bench/packtable_bench 50 && bench/packtable_bench 10 --row-by-row)
        ;;
    crashrestart)
        audio_dir="$PWD/$build/audio"
        audio_env=$(bash tools/test-audio.sh start "$audio_dir")
        eval "$audio_env"
        (cd "$build" && bench/crashrestart_bench 10)
        bash tools/test-audio.sh stop "$audio_dir"
        ;;
    boundary)
        audio_dir="$PWD/$build/audio"
        eval "$(bash tools/test-audio.sh start "$audio_dir")"
        trap 'bash tools/test-audio.sh stop "$audio_dir"' EXIT
        "$build/bench/boundary_bench" "${BOUNDARY_SECONDS:-60}"
        ;;
    repair) (cd "$build" && bench/repair_bench 10) ;;
    waveform)
        # The player plays into the private PulseAudio's line8, as the playback tests do.
        audio_dir="$PWD/$build/audio"
        eval "$(bash tools/test-audio.sh start "$audio_dir")"
        trap 'bash tools/test-audio.sh stop "$audio_dir"' EXIT
        (cd "$build" && PULSE_SINK=line8 bench/waveform_bench 5 60)
        ;;
    recall)
        audio_dir="$PWD/$build/audio"
        eval "$(bash tools/test-audio.sh start "$audio_dir")"
        trap 'bash tools/test-audio.sh stop "$audio_dir"' EXIT
        (cd "$build" && bench/recall_bench 20 10)
        ;;
    capture)
        seconds=${CAPTURE_SECONDS:-60}
        audio_dir="$PWD/$build/audio"
        audio_env=$(bash tools/test-audio.sh start "$audio_dir")
        eval "$audio_env"
        trap 'bash tools/test-audio.sh stop "$audio_dir"' EXIT
        "$build/bench/capture_bench" "$seconds"
        # The baseline: eight arecord processes capturing the same devices as long.
        bash -c '
            for n in 1 2 3 4 5 6 7 8; do
                arecord -q -D "line$n" -f U8 -r 8000 -c 1 -d "$1" /dev/null &
                sleep 0.3 # one stream after another: a burst of connections is refused
            done
            wait
            times' _ "$seconds" | tail -1 | awk -v s="$seconds" '{
                split($1, u, "m"); split($2, y, "m");
                printf "arecord x8 seconds=%d cpu_s=%.3f\n", s, u[1]*60+u[2]+y[1]*60+y[2] }'
        ;;
    esac
done

#!/usr/bin/env bash
# Builds the recorder, prepares a ready program folder and starts the recorder.
#   ./run.sh            build and start
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
bash tools/install-packages.sh "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"

build=build
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALVETRA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
program="$build/program"

if [ ! -f "$program/Data/MainDatabase.dbe" ]; then
    echo "First start: creating the main database (the administrator's password is shown once)."
    "$program/calvetra-admin" init
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    echo "No display found: the recorder runs on Qt's offscreen platform, without a visible"
    echo "window. Stop it with Ctrl+C (it shuts down cleanly)."
fi
echo "Starting $program/Calvetra"
exec "$program/Calvetra" "$@"

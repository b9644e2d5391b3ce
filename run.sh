#!/usr/bin/env bash
# Builds the recorder, prepares a ready program folder and starts the recorder.
#   ./run.sh            build and start
#   ./run.sh --demo     start on two demo lines fed with sample conversations
#   ./run.sh --install-service
#                       build, and install the systemd user unit that runs the recorder of
#                       build/program in the graphical session and starts it again after a crash
set -euo pipefail
cd "$(dirname "$0")"
repo="$PWD"
demo=0
install_service=0
if [ "${1:-}" = "--demo" ]; then
    demo=1
    shift
elif [ "${1:-}" = "--install-service" ]; then
    install_service=1
    shift
fi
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

if [ "$install_service" -eq 1 ]; then
    unit_dir="${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user"
    cmake -DCALVETRA_UNIT_FILE="$unit_dir/calvetra.service" \
        -DCALVETRA_PROGRAM_FOLDER="$PWD/$program" -P cmake/CalvetraServiceUnit.cmake
    if systemctl --user show-environment >/dev/null 2>&1; then
        systemctl --user daemon-reload
        systemctl --user enable --now calvetra.service
        echo "The recorder runs as the user unit calvetra.service:"
        echo "  systemctl --user status calvetra.service    journalctl --user -u calvetra.service"
    else
        echo "No systemd user manager answers in this session. In the graphical session run:"
        echo "  systemctl --user daemon-reload && systemctl --user enable --now calvetra.service"
    fi
    exit 0
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    echo "No display found: the recorder runs on Qt's offscreen platform, without a visible"
    echo "window. Stop it with Ctrl+C (it shuts down cleanly)."
fi
admin() { "$program/calvetra-admin" "$@"; }

if [ "$demo" -eq 0 ]; then
    if ! grep -q '^ *[0-9]' /proc/asound/cards 2>/dev/null; then
        echo "This machine has no sound card to record from: './run.sh --demo' starts the"
        echo "recorder on two demo lines fed with sample conversations."
    fi
    echo "Starting $program/Calvetra"
    exec "$program/Calvetra" "$@"
fi

# Demo: a private PulseAudio whose null sinks line1 and line2 are the capture devices of
# lines 1 and 2, each fed with a sample conversation in a loop.
demo_dir="$PWD/$build/demo-audio"
audio_env=$(bash tools/test-audio.sh start "$demo_dir")
eval "$audio_env"
feeders=()
peer_pid=""
cleanup() {
    [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null || true
    for pid in "${feeders[@]}"; do kill "$pid" 2>/dev/null || true; done
    bash "$repo/tools/test-audio.sh" stop "$demo_dir"
}
trap cleanup EXIT
admin set string "Device channel1" line1 >/dev/null
admin set boolean "Record channel1" true >/dev/null
admin set string "ID Channel1" 101 >/dev/null
admin set integer "Type Channel1" 7 >/dev/null
admin set string "Device channel2" line2 >/dev/null
admin set boolean "Record channel2" true >/dev/null
admin set string "ID Channel2" 102 >/dev/null
admin set integer "Type Channel2" 0 >/dev/null
for n in 1 2; do
    (while true; do paplay -d "line$n" "data/demo/conversation$n.wav" || exit 0; done) &
    feeders+=($!)
done
# A call-accounting server on this machine: a call on extension 101 every 40 s or so, which
# the recorder links with the recordings of line 1.
admin set string "Orvane IP address" 127.0.0.1 >/dev/null
admin set string "Port Orvane" 1352 >/dev/null
"$program/calvetra-callpeer" --port 1352 --generate --extensions 101 --trunks T1 \
    --types 1,2 --calls-per-second 0.025 --duration 20-35 </dev/null >/dev/null 2>&1 &
peer_pid=$!
echo "Demo: line 1 (\"101\", Interior) and line 2 (\"102\", Înregistrator) record the sample"
echo "conversations; a test call-accounting server on 127.0.0.1:1352 reports calls on 101."
echo "Starting $program/Calvetra"
"$program/Calvetra" "$@"

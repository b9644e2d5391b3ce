#!/usr/bin/env bash
# Real audio for the tests: a private PulseAudio with eight null sinks line1 ... line8 in the
# line format (8000 Hz, mono, 8-bit unsigned), reachable through ALSA as the capture devices
# line1 ... line8 (the sinks' monitors) and the playback devices play1 ... play8 (the sinks).
#
#   tools/test-audio.sh start DIR   starts it below DIR and prints the variables to export
#   tools/test-audio.sh stop DIR    stops what "start DIR" started
#
# Everything lives below DIR: the server's runtime folder, its cookie and the ALSA
# configuration, so that neither the user's own sound setup nor another test run is touched.
# What is played into sink lineN (paplay -d lineN, pacat -d lineN) is captured from the ALSA
# device lineN byte for byte, paced in real time.
#
# The rig behaves like a sound card: every sink's monitor has a listener asking for 50 ms of
# latency (parec, started and stopped with the server), so the null sinks render in 50 ms
# blocks. Without a listener a null sink renders in blocks of about 2 s, and a freshly opened
# capture stream misses up to 2 s of what is played; tests and benchmarks assume this rig.
set -euo pipefail

repo_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
line_count=8
packages=(pulseaudio pulseaudio-utils libasound2-plugins alsa-utils)

usage() {
    echo "usage: $0 start DIR | stop DIR" >&2
    exit 2
}

[ $# -eq 2 ] || usage
command="$1"
mkdir -p "$2"
dir="$(cd "$2" && pwd)"
runtime_dir="$dir/runtime"
config_dir="$dir/config"
pid_file="$dir/pulseaudio.pid"
listener_pid_file="$dir/listeners.pid"
log_file="$dir/pulseaudio.log"

# The variables a test process needs; CALVETRA_TEST_AUDIO tells the tests that the lines
# are there.
print_environment() {
    echo "export XDG_RUNTIME_DIR=$runtime_dir"
    echo "export XDG_CONFIG_HOME=$config_dir"
    echo "export PULSE_SERVER=unix:$runtime_dir/pulse/native"
    echo "export CALVETRA_TEST_AUDIO=$dir"
}

write_alsa_config() {
    mkdir -p "$config_dir/alsa"
    local file="$config_dir/alsa/asoundrc"
    : >"$file"
    for n in $(seq 1 "$line_count"); do
        cat >>"$file" <<EOF
pcm.line$n {
    type pulse
    device "line$n.monitor"
    hint {
        show on
        description "Line $n|IOIDInput"
    }
}
pcm.play$n {
    type pulse
    device "line$n"
    hint {
        show on
        description "Line $n playback|IOIDOutput"
    }
}
EOF
    done
}

server_running() {
    [ -f "$pid_file" ] && kill -0 "$(cat "$pid_file")" 2>/dev/null
}

pactl_private() {
    XDG_RUNTIME_DIR="$runtime_dir" XDG_CONFIG_HOME="$config_dir" \
        PULSE_SERVER="unix:$runtime_dir/pulse/native" pactl "$@"
}

# Whether process $2 has a capture stream on line $1's monitor. The sound server moves the
# streams of a sink's monitor that is unloaded to another source; such a listener no longer
# keeps its own line rendering in small blocks.
listens_to_line() {
    local source
    source=$(pactl_private list short sources 2>/dev/null |
        awk -v name="line$1.monitor" '$2 == name { print $1 }')
    [ -n "$source" ] || return 1
    pactl_private list source-outputs 2>/dev/null | awk -v pid="\"$2\"" -v source="$source" '
        $1 == "Source:" { current = $2 }
        $1 == "application.process.id" && $3 == pid && current == source { found = 1 }
        END { exit found ? 0 : 1 }'
}

# One low-latency listener per line (their process ids in listeners.pid, in line order), so
# that the sinks render in small blocks as hardware does. A listener that is gone, or that
# the server moved away from its line, is replaced.
start_listeners() {
    local old=()
    [ -f "$listener_pid_file" ] && read -r -a old <"$listener_pid_file"
    local pids=()
    for n in $(seq 1 "$line_count"); do
        local pid="${old[$((n - 1))]:-}"
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            if listens_to_line "$n" "$pid"; then
                pids+=("$pid")
                continue
            fi
            kill "$pid" 2>/dev/null || true
        fi
        XDG_RUNTIME_DIR="$runtime_dir" XDG_CONFIG_HOME="$config_dir" \
            PULSE_SERVER="unix:$runtime_dir/pulse/native" \
            setsid parec --latency-msec=50 --rate=8000 --channels=1 --format=u8 \
            --client-name="test rig listener $n" -d "line$n.monitor" \
            >/dev/null 2>>"$log_file" </dev/null &
        pids+=("$!")
    done
    echo "${pids[@]}" >"$listener_pid_file"
}

stop_listeners() {
    if [ -f "$listener_pid_file" ]; then
        for pid in $(cat "$listener_pid_file"); do
            kill "$pid" 2>/dev/null || true
        done
    fi
    rm -f "$listener_pid_file"
}

sink_arguments() {
    echo "sink_name=line$1 rate=8000 channels=1 format=u8 sink_properties=device.description=Line$1"
}

start() {
    bash "$repo_dir/tools/install-packages.sh" "${packages[@]}" >&2
    if server_running; then
        start_listeners
        print_environment
        return
    fi
    mkdir -p "$runtime_dir" "$config_dir"
    chmod 700 "$runtime_dir"
    write_alsa_config

    # -n: no default script, so nothing but what is loaded here (no hardware, no
    # suspend-on-idle, no stream rescue). No shared memory: audio goes over the socket, since
    # the server aborts on a memfd block of a client that went away mid-stream (an assertion
    # in memblock.c), which took the sound server down for every later test.
    XDG_RUNTIME_DIR="$runtime_dir" XDG_CONFIG_HOME="$config_dir" HOME="$dir" \
        setsid pulseaudio --daemonize=no --exit-idle-time=-1 -n --disable-shm=yes \
        --load=module-native-protocol-unix --load="module-null-sink $(sink_arguments 1)" \
        >"$log_file" 2>&1 </dev/null &
    echo $! >"$pid_file"

    local tries=0
    until pactl_private info >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ] || ! server_running; then
            echo "PulseAudio did not start; its log:" >&2
            cat "$log_file" >&2
            exit 1
        fi
        sleep 0.1
    done
    # One sink after another: a burst of parallel requests is slow to settle.
    for n in $(seq 2 "$line_count"); do
        pactl_private load-module module-null-sink $(sink_arguments "$n") >/dev/null
    done
    pactl_private set-default-sink line1
    pactl_private set-default-source line1.monitor
    start_listeners
    print_environment
}

stop() {
    stop_listeners
    if server_running; then
        local pid
        pid="$(cat "$pid_file")"
        kill "$pid"
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
    fi
    rm -f "$pid_file"
    rm -rf "$runtime_dir"
}

case "$command" in
start) start ;;
stop) stop ;;
*) usage ;;
esac

#!/usr/bin/env bash
# The kill -9 soak: the recorder killed at random while eight lines record speech and the
# call-accounting test peer sends a steady stream of call-detail lines, restarted after each
# kill, then stopped cleanly and counted.
#
#   tools/kill-soak.sh [--build DIR] [--seed N] [--calls-per-second R] KILLS
#
# KILLS      how many times the recorder is killed (kill -9), each followed by a restart
# --build    the build folder whose program/ holds Calvetra, calvetra-admin and
#            calvetra-callpeer (default: build)
# --seed     seed of the random kill times (default 1), so that a run can be repeated
# --calls-per-second  rate of the call-detail lines (default 2)
#
# Everything runs in a temporary program folder with its own private PulseAudio
# (tools/test-audio.sh): lines 1 to 8 are fed with the demo conversations and pauses; the
# test peer listens on a free loopback port. Each kill comes 15 to 40 s after the recorder
# started; the soak then stops the feeds, lets the recorder store what waits, stops it with
# SIGTERM and prints the counts:
#   call-detail lines sent / stored / lost / doubled, each lost line with when it was written
#   against the nearest kill, recordings stored, rows without audio,
#   the time from each kill until the eight lines capture again,
#   files left in Messages/ and Temp/ (the lines' 46-byte work file templates and
#   Temp/Records.ini, which the recorder always keeps, are not counted),
#   and, from tools/kill-soak-coverage.py, the seconds of speech played, covered by a stored
#   recording and missing, the missing split into inside [kill - 10 s, capturing again],
#   before the first capture, within 1 s of a recording's ends, and outside (KEEP_SOAK=1 keeps
#   the temporary folder with played.log, kills.log and sent.log).
# Each call-detail line is dated 2020-01-01 with a number of its own, so that it becomes a
# call record of its own that can be counted in that day's archive (line 8 is an audio
# channel line, on which every call is accepted).
set -euo pipefail

repo_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$repo_dir/build"
seed=1
rate=2
kills=""
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --calls-per-second) rate="$2"; shift 2 ;;
    -h | --help) sed -n '2,30p' "$0"; exit 0 ;;
    *) kills="$1"; shift ;;
    esac
done
if ! [[ "$kills" =~ ^[0-9]+$ ]] || [ "$kills" -gt 1000 ]; then
    echo "usage: $0 [--build DIR] [--seed N] [--calls-per-second R] KILLS (0 to 1000)" >&2
    exit 2
fi
if ! [[ "$rate" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
    echo "--calls-per-second takes a number" >&2
    exit 2
fi
programs="$build/program"
for program in Calvetra calvetra-admin calvetra-callpeer; do
    if [ ! -x "$programs/$program" ]; then
        echo "$programs/$program is missing: build first (cmake --build $build)" >&2
        exit 2
    fi
done
RANDOM=$seed

work=$(mktemp -d /tmp/calvetra-soak.XXXXXX)
folder="$work/program"
mkdir -p "$folder"
cp "$programs/Calvetra" "$programs/calvetra-admin" "$folder/"
[ -d "$programs/Wavs" ] && cp -r "$programs/Wavs" "$folder/"
mkdir -p "$folder/Data"
[ -f "$programs/Data/translate.tsv" ] && cp "$programs/Data/translate.tsv" "$folder/Data/"

# Only what this script started is stopped, each by its own pid.
pids=()
recorder_pid=""
audio_started=0
cleanup() {
    set +e
    [ -n "$recorder_pid" ] && kill -9 "$recorder_pid" 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    [ "$audio_started" -eq 1 ] && bash "$repo_dir/tools/test-audio.sh" stop "$work/audio" >/dev/null
    if [ "${KEEP_SOAK:-0}" = 1 ]; then
        echo "kept: $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export QT_QPA_PLATFORM=offscreen
now_ms() { date +%s%3N; }
eval "$(bash "$repo_dir/tools/test-audio.sh" start "$work/audio")"
audio_started=1

admin() { "$folder/calvetra-admin" --program-folder "$folder" "$@" >/dev/null; }
echo pw | "$folder/calvetra-admin" --program-folder "$folder" init --password-file - >/dev/null

# The test peer, driven through its standard input ("send LINE"), on a free loopback port.
mkfifo "$work/peer.in"
"$programs/calvetra-callpeer" --port 0 <"$work/peer.in" >"$work/peer.out" 2>"$work/peer.err" &
pids+=($!)
exec 3>"$work/peer.in"
for _ in $(seq 100); do
    grep -q '^listening' "$work/peer.out" 2>/dev/null && break
    sleep 0.1
done
port=$(sed -n 's/^listening .*:\([0-9]*\)$/\1/p' "$work/peer.out")
[ -n "$port" ] || { echo "the test peer did not start" >&2; exit 1; }

for n in 1 2 3 4 5 6 7 8; do
    admin set string "Device channel$n" "line$n"
    admin set boolean "Record channel$n" true
    admin set string "ID Channel$n" "10$n"
    if [ "$n" -eq 8 ]; then admin set integer "Type Channel$n" 6; else admin set integer "Type Channel$n" 0; fi
done
admin set integer "Minim recording length" 10
admin set integer "Stop recording time" 5
admin set integer "Start recording level" 5
admin set string "Orvane IP address" 127.0.0.1
admin set string "Port Orvane" "$port"

# Five seconds of silence in the line format, the pause between two conversations.
python3 - "$work/silence.wav" <<'EOF'
import sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(1); w.setframerate(8000)
    w.writeframes(bytes([128]) * 8000 * 5)
EOF

# Each line: a reader that keeps its source running, and a conversation, a pause, the next
# conversation ... until the soak stops it.
for n in 1 2 3 4 5 6 7 8; do
    parec -d "line$n.monitor" --latency-msec=50 >/dev/null 2>&1 &
    pids+=($!)
done
for n in 1 2 3 4 5 6 7 8; do
    (
        # Stopped, it stops what it plays too.
        child=""
        stopping=0
        trap 'stopping=1; [ -n "$child" ] && kill "$child" 2>/dev/null' TERM
        # Each conversation's wall-clock start and end go to played.log; one stopped by the
        # end of the soak ends at the moment it was stopped.
        play() {
            local from
            [ "$stopping" -eq 0 ] || exit 0
            from=$(now_ms)
            paplay -d "line$n" "$1" &
            child=$!
            wait "$child" || true
            [ "$1" = "$work/silence.wav" ] || echo "$n $from $(now_ms) $1" >>"$work/played.log"
            [ "$stopping" -eq 0 ] || exit 0
        }
        k=$(((n - 1) % 3 + 1))
        # The lines do not speak in step.
        sleep "$((n % 4))"
        while true; do
            play "$repo_dir/data/demo/conversation$k.wav"
            play "$work/silence.wav"
            k=$((k % 3 + 1))
        done
    ) &
    pids+=($!)
done

# The stream of call-detail lines: one every 1/rate s, each with a number of its own.
(
    seq=0
    pause=$(awk -v r="$rate" 'BEGIN { printf "%.3f", 1 / r }')
    while true; do
        seq=$((seq + 1))
        t=$((seq % 86400))
        time=$(printf '%02d:%02d:%02d' $((t / 3600)) $((t % 3600 / 60)) $((t % 60)))
        echo "send ^C_SMDR|1@|2020-01-01|2@|$time|3@|101|4@|55$((1000000 + seq))|5@|10|6@||7@||8@||9@||10@||11@|1|12@|T1|13@|"
        echo "$seq $(now_ms)" >>"$work/sent.log"
        sleep "$pause"
    done
) >&3 &
feeder_pid=$!
pids+=($feeder_pid)

start_recorder() {
    "$folder/Calvetra" >>"$work/recorder.log" 2>&1 </dev/null &
    recorder_pid=$!
}
# The running recorder's capture streams on the private sound server (the sound server's own
# listeners and the readers above are not counted; a killed recorder's streams are not either,
# even while the server has not yet noticed that it died).
streams() {
    pactl list source-outputs 2>/dev/null | grep -c "application.process.id = \"$recorder_pid\"" || true
}
# Milliseconds from `since` until all eight lines capture again (at most 60 s).
until_capturing() {
    local since=$1
    while [ "$(streams)" -lt 8 ] && [ $(($(now_ms) - since)) -lt 60000 ]; do
        sleep 0.1
    done
    echo $(($(now_ms) - since))
}

started=$(date +%s)
start_recorder
# kills.log: the first start, then each kill, with the time the lines capture again.
first=$(until_capturing "$(now_ms)")
echo "start 0 $(now_ms)" >>"$work/kills.log"
echo "the lines capture after $first ms"
downtimes=()
for i in $(seq 1 "$kills"); do
    wait_s=$((15 + RANDOM % 26))
    sleep "$wait_s"
    killed=$(now_ms)
    kill -9 "$recorder_pid"
    wait "$recorder_pid" 2>/dev/null || true
    start_recorder
    downtime=$(until_capturing "$killed")
    downtimes+=("$downtime")
    echo "$i $killed $((killed + downtime))" >>"$work/kills.log"
    echo "kill $i of $kills after ${wait_s} s; the lines capture again after $downtime ms"
done
sleep 30

# Stop the feeds; what waits (the last runs end after their hang time of silence) is stored
# by the running recorder before the clean stop.
kill "$feeder_pid" 2>/dev/null || true
for pid in "${pids[@]}"; do
    [ "$pid" != "${pids[0]}" ] && kill "$pid" 2>/dev/null || true
done
echo "feeds stopped; letting the recorder store what waits"
lines_archive="$folder/Records/Year_2020/January/Day_01/Rec_20200101.dbe"
stored_lines() {
    local archive="$lines_archive"
    [ -f "$archive" ] || { echo "0 0"; return; }
    "$folder/calvetra-admin" --program-folder "$folder" sql "$archive" \
        "SELECT count(*), count(DISTINCT C4) FROM Rec_20200101" 2>/dev/null | tr '\t' ' ' ||
        echo "? ?"
}
last=""
for _ in $(seq 12); do
    sleep 5
    now=$(stored_lines)
    [ "$now" = "$last" ] && [ -z "$(find "$folder/Messages" -maxdepth 1 -name '*.msg')" ] && break
    last=$now
done
kill -TERM "$recorder_pid"
wait "$recorder_pid" 2>/dev/null || true
recorder_pid=""
elapsed=$(($(date +%s) - started))

# The counts.
sent=$(grep -c '^sent: ' "$work/peer.err" || true)
read -r stored_rows stored_distinct <<<"$(stored_lines)"
lost=$((sent - stored_distinct))
doubled=$((stored_rows - stored_distinct))

recordings=0
without_audio=0
seconds=0
while IFS= read -r archive; do
    table=$(basename "$archive" .dbe)
    day=${table#Rec_}
    [ "$day" = 20200101 ] && continue
    sql() { "$folder/calvetra-admin" --program-folder "$folder" sql "$@"; }
    while IFS=$'\t' read -r recording line duration; do
        [ -n "$recording" ] || continue
        recordings=$((recordings + 1))
        IFS=: read -r h m s <<<"$duration"
        seconds=$((seconds + 10#$h * 3600 + 10#$m * 60 + 10#$s))
        box="$(dirname "$archive")/RECBox_$line/Msg_$day.dbe"
        has=0
        if [ -f "$box" ]; then
            has=$(sql "$box" "SELECT count(*) FROM Msg_$day WHERE C0 = '$recording' AND length(C1) > 44")
        fi
        [ "$has" -ge 1 ] || without_audio=$((without_audio + 1))
    done < <(sql "$archive" "SELECT C9, C12, C7 FROM $table WHERE C10 IN ('0', '6')")
done < <(find "$folder/Records" -name 'Rec_*.dbe')

messages_left=$(find "$folder/Messages" -mindepth 1 | wc -l)
temp_left=$(find "$folder/Temp" -mindepth 1 ! -name 'Records.ini' ! \( -name 'Channel [1-8].wav' -size -47c \) | wc -l)

echo
echo "kill -9 soak: $kills kills, seed $seed, $rate call-detail lines a second, ${elapsed} s"
echo "call-detail lines: sent $sent, stored $stored_distinct, lost $lost, doubled $doubled"
echo "recordings: $recordings stored ($seconds s of audio), $without_audio rows without audio"
echo "left in Messages/: $messages_left, in Temp/: $temp_left"
if [ "${#downtimes[@]}" -gt 0 ]; then
    printf '%s\n' "${downtimes[@]}" | sort -n | awk '{ v[NR] = $1; t += $1 }
        END { printf "from a kill to the lines capturing again: median %.1f s, slowest %.1f s, mean %.1f s\n",
              v[int((NR + 1) / 2)] / 1000, v[NR] / 1000, t / NR / 1000 }'
fi
# Each lost line against the nearest kill: written before it (in the connection, not yet read
# by the process that died) or after it (into the dead connection, before the peer saw it go).
if [ "$lost" -gt 0 ] && [ -f "$lines_archive" ]; then
    "$folder/calvetra-admin" --program-folder "$folder" sql "$lines_archive" \
        "SELECT C4 FROM Rec_20200101" >"$work/stored.txt" 2>/dev/null || true
    sed -n 's/^sent: .*|4@|55\([0-9]*\)|.*/\1/p' "$work/peer.err" >"$work/peer-sent.txt"
    awk 'FILENAME ~ /kills.log$/ { if ($1 != "start") kill[$1] = $2; next }
         FILENAME ~ /sent.log$/ { at[$1] = $2; next }
         FILENAME ~ /stored.txt$/ { stored[substr($1, 3) - 1000000] = 1; next }
         { seq = $1 - 1000000; if (seq in stored) next
           best = ""; for (k in kill) if (best == "" || (at[seq] - kill[k]) ^ 2 < (at[seq] - kill[best]) ^ 2) best = k
           d = at[seq] - kill[best]
           printf "  lost line %d: written %.2f s %s kill %s\n", seq, (d < 0 ? -d : d) / 1000, (d < 0 ? "before" : "after"), best }' \
        "$work/kills.log" "$work/sent.log" "$work/stored.txt" "$work/peer-sent.txt"
fi
find "$folder/Messages" "$folder/Temp" -mindepth 1 ! -name 'Records.ini' \
    ! \( -name 'Channel [1-8].wav' -size -47c \) -printf '  %P %s bytes\n' 2>/dev/null || true
python3 "$repo_dir/tools/kill-soak-coverage.py" "$work"

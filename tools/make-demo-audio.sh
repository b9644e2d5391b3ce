#!/usr/bin/env bash
# Makes sample conversations for the demo lines with espeak-ng and sox.
#
# Each conversation is a dispatcher and a caller (or a crew on the radio) taking
# turns, with a few seconds of silence between the turns and 8 s of silence at the
# end, so that a level-activated line sees the conversation end and closes the
# recording. Band-limited to the telephone band and written in the line format
# (RIFF WAVE, PCM mono, 8000 Hz, 8-bit unsigned), deterministic (no dither).
#
# Output: data/demo/conversation1.wav, conversation2.wav, conversation3.wav
set -euo pipefail

repo_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out_dir="${1:-$repo_dir/data/demo}"

ensure_tools() {
    bash "$repo_dir/tools/install-packages.sh" espeak-ng sox
}

speed_wpm=160
line_format=(-r 8000 -c 1 -b 8 -e unsigned-integer -t wav)

# turn INDEX VOICE PAUSE TEXT: one speaker's turn, trimmed, on the telephone band,
# levelled, followed by PAUSE seconds of silence.
turn() {
    local index="$1" voice="$2" pause="$3" text="$4"
    espeak-ng -b 1 -v "$voice" -s "$speed_wpm" -w "$work_dir/raw.wav" -- "$text"
    sox -D -V1 "$work_dir/raw.wav" "${line_format[@]}" "$work_dir/turn$(printf '%02d' "$index").wav" \
        silence 1 0.01 -45d reverse silence 1 0.01 -45d reverse \
        highpass 300 lowpass 3400 gain -n -3 rate -h 8000 pad 0 "$pause"
}

# conversation OUT VOICE PAUSE TEXT [VOICE PAUSE TEXT ...]: joins the turns into OUT.
conversation() {
    local out="$1" i=0
    shift
    rm -f "$work_dir"/turn*.wav
    while (($# >= 3)); do
        turn "$i" "$1" "$2" "$3"
        shift 3
        i=$((i + 1))
    done
    sox -D -V1 "$work_dir"/turn*.wav "${line_format[@]}" "$work_dir/joined.wav"
    # An even sample count, so that the file carries no RIFF pad byte.
    if (( $(soxi -s "$work_dir/joined.wav") % 2 )); then
        sox -D -V1 "$work_dir/joined.wav" -t wav "$out" pad 0 1s
    else
        sox -D -V1 "$work_dir/joined.wav" -t wav "$out"
    fi
}

ensure_tools
work_dir="$(mktemp -d)"
trap 'rm -rf "$work_dir"' EXIT
mkdir -p "$out_dir"

# Emergency call, Romanian: dispatcher (male) and caller (female).
conversation "$out_dir/conversation1.wav" \
    ro      2.5 "Dispecerat, vă ascult." \
    ro+f3   2   "Bună ziua, un bărbat a căzut pe stradă și nu răspunde." \
    ro      2   "Care este adresa exactă?" \
    ro+f3   2.5 "Strada Mihai Eminescu, numărul douăzeci și patru, lângă farmacie." \
    ro      8   "Am înțeles. Trimitem o ambulanță acum. Rămâneți lângă el."

# Radio call to a crew, Romanian.
conversation "$out_dir/conversation2.wav" \
    ro       2.5 "Dispecerat către echipajul doi, mă recepționați?" \
    ro+m3    2   "Echipajul doi, vă recepționez." \
    ro       2.5 "Intervenție pe bulevardul Unirii numărul opt, scara B, o persoană cu dificultăți de respirație." \
    ro+m3    2   "Recepționat, bulevardul Unirii opt, scara B. Ajungem în zece minute." \
    ro       8   "Confirmat. Raportați la sosire."

# Emergency call, English: dispatcher (male) and caller (female).
conversation "$out_dir/conversation3.wav" \
    en      2.5 "Dispatch, how can I help?" \
    en+f3   2   "There is smoke coming from the flat next door." \
    en      2   "What is the address?" \
    en+f3   2.5 "Twelve Station Road, second floor, flat four." \
    en      8   "Thank you. The fire crew is on its way. Please stay outside the building."

for f in "$out_dir"/conversation*.wav; do
    echo "$f: $(soxi -D "$f") s"
done

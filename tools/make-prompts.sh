#!/usr/bin/env bash
# Makes the 28 spoken time prompts of the continuous lines with espeak-ng and sox.
#
# A recorded time of day is spoken as hours, minutes and seconds, each from these
# prompts: 0-9 as "0" + digit, 10-20 and 30/40/50 as one prompt, and 21-29, 31-39,
# 41-49, 51-59 as a tens prefix ("20x" ... "50x") followed by the units prompt.
# So 21:40:09 is "20x" "1", "40", "0" "9". A prefix is therefore the tens word as it
# is said when a unit follows ("douăzeci și" / "twenty"), while "20" ... "50" stand
# alone.
#
# Output, in the line format (RIFF WAVE, PCM mono, 8000 Hz, 8-bit unsigned):
#   data/prompts/0/<name>.wav   language 0, Romanian (espeak-ng voice "ro")
#   data/prompts/1/<name>.wav   language 1, English  (espeak-ng voice "en")
# The output is deterministic (no dither), so rerunning gives identical bytes and
# the committed files only change when this script does.
set -euo pipefail

repo_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out_root="${1:-$repo_dir/data/prompts}"

ensure_tools() {
    bash "$repo_dir/tools/install-packages.sh" espeak-ng sox
}

# Item order of the prompt collection.
names=(0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 30 40 50 20x 30x 40x 50x)

declare -A text_ro=(
    [0]="zero" [1]="unu" [2]="doi" [3]="trei" [4]="patru" [5]="cinci"
    [6]="șase" [7]="șapte" [8]="opt" [9]="nouă" [10]="zece"
    [11]="unsprezece" [12]="doisprezece" [13]="treisprezece" [14]="paisprezece"
    [15]="cincisprezece" [16]="șaisprezece" [17]="șaptesprezece" [18]="optsprezece"
    [19]="nouăsprezece" [20]="douăzeci." [30]="treizeci." [40]="patruzeci." [50]="cincizeci."
    [20x]="douăzeci și" [30x]="treizeci și" [40x]="patruzeci și" [50x]="cincizeci și"
)

# A trailing comma keeps the pitch up, as before a following word; a full stop lets
# it fall, as at the end of a number.
declare -A text_en=(
    [0]="zero" [1]="one" [2]="two" [3]="three" [4]="four" [5]="five"
    [6]="six" [7]="seven" [8]="eight" [9]="nine" [10]="ten"
    [11]="eleven" [12]="twelve" [13]="thirteen" [14]="fourteen"
    [15]="fifteen" [16]="sixteen" [17]="seventeen" [18]="eighteen"
    [19]="nineteen" [20]="twenty." [30]="thirty." [40]="forty." [50]="fifty."
    [20x]="twenty," [30x]="thirty," [40x]="forty," [50x]="fifty,"
)

speed_wpm=165

# speak VOICE TEXT OUT: synthesises TEXT, trims the silence before and after it,
# levels it to -1 dBFS and writes it in the line format, with 20 ms of silence on
# each side so that joined prompts do not click. The sample count is made even (one
# more silent sample when needed), so that no file carries a RIFF pad byte.
speak() {
    local voice="$1" text="$2" out="$3"
    espeak-ng -b 1 -v "$voice" -s "$speed_wpm" -w "$work_dir/raw.wav" -- "$text"
    sox -D -V1 "$work_dir/raw.wav" -r 8000 -c 1 -b 8 -e unsigned-integer -t wav "$work_dir/line.wav" \
        silence 1 0.01 -45d reverse silence 1 0.01 -45d reverse \
        gain -n -1 rate -h 8000 pad 0.02 0.02
    if (( $(soxi -s "$work_dir/line.wav") % 2 )); then
        sox -D -V1 "$work_dir/line.wav" -t wav "$out" pad 0 1s
    else
        sox -D -V1 "$work_dir/line.wav" -t wav "$out"
    fi
}

ensure_tools
work_dir="$(mktemp -d)"
trap 'rm -rf "$work_dir"' EXIT

for lang in 0 1; do
    mkdir -p "$out_root/$lang"
    for name in "${names[@]}"; do
        if [[ $lang == 0 ]]; then
            speak ro "${text_ro[$name]}" "$out_root/$lang/$name.wav"
        else
            speak en "${text_en[$name]}" "$out_root/$lang/$name.wav"
        fi
    done
done

echo "Wrote ${#names[@]} prompts for each of languages 0 and 1 under $out_root"

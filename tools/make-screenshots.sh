#!/usr/bin/env bash
# Makes the pictures of docs/screenshots/ from the real recorder: builds it, fills a fresh demo
# program folder in a temporary place, runs the recorder on a private X server (Xvfb) with a
# private session bus and accessibility bus, and drives its windows through the accessibility
# bus the way a screen reader would (xdotool types into the focused dialog when that bus
# cannot):
#   login.png         the login dialog as the recorder shows it at start-up
#   main-window.png   the main window after logging in, the call list showing rows of every kind
#                     and the status bar's disk warning
#   ribbon-keyboard.png the ribbon from the keyboard: F10 and Down put the focus on its first
#                     button that acts, the access keys underlined
#   audit-window.png  the audit window, opened through "Jurnal de audit"
#   main-window-playback.png the main window while a recording plays: the position bar under
#                     the call list with the recording's waveform (played into a private
#                     PulseAudio of tools/test-audio.sh)
#   main-window-en.png the same in English ("Language" 1)
#   users-window.png  the users window, opened through "Utilizatori"
#   filter-dialog.png the filter dialog, opened through "Filtrare"
#   call-notes.png    the page "Fișiere audio" with "După incident"; the list marks the demo row
#                     with a note and the one under an evidence hold ("Probă")
#   note-dialog.png   the note dialog "Notă pe apel" of the current row, opened through "Notă"
#   lines-window.png  the audio lines window, opened through "Linii audio"
#   options-window.png the options dialog on its first page, opened through "Opțiuni"
#   other-settings.png the dialog "Alte setări", opened from the options dialog
#   options-lines.png the options' page "Linii audio": each line's device and the level meter
#   restart-window.png the restart schedule, opened from the options' page "Diverse"
#   translate-window.png the language editor, opened through "Personalizare limbă"
#   colour-legend.png the legend of the colour sets, opened through "Legendă culori"
#
#   tools/make-screenshots.sh               all of them, or none when a step fails
#   tools/make-screenshots.sh --keep-going  every picture whose steps worked (exit 1 if any failed)
#
# JOBS sets the build's parallel jobs (default: all processors); CALVETRA_SCREENSHOT_BUILD names
# a configured build folder with the windows to use instead of a build of its own. Everything the script starts
# is stopped when it ends, also when it fails or is interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
keep_going=0
case "${1:-}" in
    --keep-going) keep_going=1 ;;
    "") ;;
    *)
        echo "usage: tools/make-screenshots.sh [--keep-going]" >&2
        exit 2
        ;;
esac

say() { echo "make-screenshots: $*"; }
die() {
    echo "make-screenshots: $*" >&2
    exit 1
}

# shellcheck source=tools/packages.sh
source tools/packages.sh
bash tools/install-packages.sh "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" \
    "${SCREENSHOT_PACKAGES[@]}"

build="${CALVETRA_SCREENSHOT_BUILD:-build-screenshots}"
say "building the recorder and its tools in $build"
if [ -z "${CALVETRA_SCREENSHOT_BUILD:-}" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALVETRA_BUILD_TESTS=OFF \
        -DCALVETRA_BUILD_WINDOWS=ON >/dev/null
fi
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target Calvetra calvetra-admin calvetra-demo-folder

# --- Everything below lives in one temporary folder and is stopped by cleanup. ---
work=$(mktemp -d "${TMPDIR:-/tmp}/calvetra-screenshots.XXXXXX")
started=() # process group ids, each helper started as the leader of its own group
recorder_pid=""
cleanup() {
    local status=$?
    if [ -n "$recorder_pid" ] && kill -0 "$recorder_pid" 2>/dev/null; then
        # A termination request: the recorder shuts down cleanly.
        kill -TERM "$recorder_pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$recorder_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$recorder_pid" 2>/dev/null || true
    fi
    local i
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        kill -TERM -- "-${started[i]}" 2>/dev/null || true
    done
    sleep 0.3
    for ((i = ${#started[@]} - 1; i >= 0; i--)); do
        kill -KILL -- "-${started[i]}" 2>/dev/null || true
    done
    if [ -n "${audio_dir:-}" ]; then
        bash "$repo/tools/test-audio.sh" stop "$audio_dir" >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Starts a helper as the leader of a new process group (so that cleanup also ends whatever it
# starts itself); its pid, which is the group's id, is in $!.
start_group() {
    setsid "$@" &
    started+=($!)
}

# wait_for SECONDS WHAT COMMAND...: runs COMMAND every 0.2 s until it succeeds; false, with
# a message naming WHAT, when SECONDS pass first.
wait_for() {
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    while ! "$@" >/dev/null 2>&1; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "make-screenshots: $what did not happen within $seconds s" >&2
            return 1
        fi
        if [ -n "$recorder_pid" ] && ! kill -0 "$recorder_pid" 2>/dev/null; then
            echo "make-screenshots: the recorder ended while waiting until $what" >&2
            tail -n 20 "$work/recorder.log" >&2 || true
            return 1
        fi
        sleep 0.2
    done
}

# --- The demo program folder. ---
program="$work/program"
mkdir -p "$program/Data"
cp "$build/program/Calvetra" "$build/program/calvetra-admin" \
    "$build/program/calvetra-demo-folder" "$program/"
[ -f "$build/program/Data/translate.tsv" ] && cp "$build/program/Data/translate.tsv" "$program/Data/"
[ -d "$build/program/Wavs" ] && cp -r "$build/program/Wavs" "$program/"
admin_password="screenshots-admin"
printf '%s\n' "$admin_password" |
    "$program/calvetra-admin" --program-folder "$program" init --password-file - >/dev/null
demo_admin="admin"
demo_password="demo-admin"
say "demo program folder $program:"
"$program/calvetra-demo-folder" --program-folder "$program" --audio-folder "$repo/data/demo" \
    --admin-password "$demo_password" | sed 's/^/    /'

# A warning threshold far above the free space of any disk here, so that the main window's
# picture shows the status bar's disk warning as it appears when the disk fills up.
"$program/calvetra-admin" --program-folder "$program" set integer \
    "Disk warning threshold MiB" 2000000000 >/dev/null

# --- X server, session bus, accessibility bus. ---
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config"
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" GSETTINGS_BACKEND=memory
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
chmod 700 "$XDG_RUNTIME_DIR"

exec 3>"$work/display"
start_group Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset
exec 3>&-
wait_for 15 "the X server's start" test -s "$work/display" || exit 1
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
wait_for 15 "the X server on $DISPLAY answering" xwininfo -root || exit 1

exec 3>"$work/bus"
start_group dbus-daemon --session --nofork --nopidfile --print-address=3
exec 3>&-
wait_for 15 "the session bus's start" test -s "$work/bus" || exit 1
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
unset AT_SPI_BUS_ADDRESS

launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || die "at-spi-bus-launcher not found (package at-spi2-core)"
start_group "$launcher" --launch-immediately
a11y_address() {
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress | grep -q unix
}
wait_for 15 "the accessibility bus's start" a11y_address || exit 1

# --- A private sound server: the recorder plays into its sink line8 (ALSA's default device
# goes to the sound server that PULSE_SERVER names). Only its address is taken, so that the
# desktop's runtime and configuration folders stay the ones above. ---
audio_dir="$work/audio"
audio_env=$(bash tools/test-audio.sh start "$audio_dir") || die "the private sound server did not start"
PULSE_SERVER=$(printf '%s\n' "$audio_env" | sed -n 's/^export PULSE_SERVER=//p')
PULSE_SINK=line8
export PULSE_SERVER PULSE_SINK

# --- The accessibility helper (tools/desktop/uidriver.py): finds the recorder's controls by
# role and accessible name. ---
atspi() { /usr/bin/python3 "$repo/tools/desktop/uidriver.py" "$1" "$recorder_pid" "${@:2}"; }

# The top-level X window titled exactly $1, when it is shown. There is no window manager: the
# top-level windows are the root window's children, and only the recorder's are there.
x_window() {
    local id
    for id in $(xwininfo -root -children |
        awk -v title=" \"$1\": (" 'index($0, title) {print $1}'); do
        if xwininfo -id "$id" | grep -q "Map State: IsViewable"; then
            echo "$id"
        fi
    done | tail -n 1
}
shown() { [ -n "$(x_window "$1")" ]; }
hidden() { [ -z "$(x_window "$1")" ]; }

# shoot FILE TITLE [HEIGHT]: the screen, cut to the shown window titled TITLE (to its top
# HEIGHT pixels when given).
pictures="$work/pictures"
mkdir -p "$pictures"
shoot() {
    local file=$1 title=$2 height=${3:-0} id geometry
    id=$(x_window "$title")
    [ -n "$id" ] || {
        echo "make-screenshots: the window \"$title\" is not shown" >&2
        return 1
    }
    geometry=$(xwininfo -id "$id" | awk -v top="$height" '
        /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF}
        END {if (top > 0 && top < h) h = top; printf "%dx%d+%d+%d", w, h, x, y}')
    sleep 0.5 # the last repaint
    import -window root -crop "$geometry" +repage "$pictures/$file"
    say "$file: window \"$title\" ($geometry)"
}

# A step that did not work: the run stops, unless --keep-going takes the remaining pictures
# of what the recorder shows.
problems=()
step_failed() {
    problems+=("$1")
    [ "$keep_going" -eq 1 ] || die "stopped; docs/screenshots/ is unchanged"
}

# --- The recorder. ---
start_recorder() {
    say "starting the recorder on $DISPLAY"
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
        "$program/Calvetra" >>"$work/recorder.log" 2>&1 &
    recorder_pid=$!
    wait_for 30 "the main window \"Calvetra\" showing" shown Calvetra || exit 1
    # The start's splash stays 6 s in front of the running recorder: no picture shows it.
    wait_for 5 "the splash showing" shown Asteptati || true
    wait_for 15 "the splash closing" hidden Asteptati || exit 1
    wait_for 15 "the recorder appearing on the accessibility bus" atspi window Calvetra ||
        say "the recorder is not on the accessibility bus: typing with xdotool instead"
}

# stop_recorder: a termination request, which the recorder answers with a clean shutdown.
stop_recorder() {
    kill -TERM "$recorder_pid" 2>/dev/null || true
    wait_for 15 "the recorder's shutdown" bash -c "! kill -0 $recorder_pid" || true
    recorder_pid=""
}

# log_in PICTURE TITLE USER PASSWORD OK: the login dialog of the start-up (titled TITLE, its
# boxes and button named in the language shown), shot into PICTURE when one is named; the
# demo administrator logs in and the call list shows the demo rows.
log_in() {
    local picture=$1 title=$2 user=$3 password=$4 ok=$5
    if ! wait_for 15 "the login dialog \"$title\" showing" shown "$title"; then
        step_failed "${picture:-login}: no login dialog"
        return 1
    fi
    if [ -n "$picture" ]; then
        shoot "$picture" "$title" || step_failed "$picture"
    fi
    if atspi type "$title" "$user" "$demo_admin" &&
        atspi type "$title" "$password" "$demo_password" &&
        atspi press "$title" "$ok"; then
        say "typed the credentials of $demo_admin through the accessibility bus"
    else
        say "typing the credentials with xdotool"
        dialog=$(x_window "$title")
        xdotool windowfocus --sync "$dialog" type --delay 20 "$demo_admin"
        xdotool key Tab type --delay 20 "$demo_password"
        xdotool key Return
    fi
    if wait_for 10 "the login dialog closing" hidden "$title" &&
        wait_for 15 "the call list \"Lista apeluri\" showing the demo rows" atspi rows \
            "Lista apeluri" 10; then
        return 0
    fi
    step_failed "not logged in, or the call list shows no rows"
    return 1
}

start_recorder
logged_in=0
if log_in login.png Autentificare Utilizator "Parolă" Bine; then
    logged_in=1
fi

shoot main-window.png Calvetra || step_failed main-window.png

# The ribbon from the keyboard: F10 to the page tabs, Down to the first button that acts
# ("Închide"; "Deschide" is for nobody logged in), then Escape back to the call list.
if [ "$logged_in" -eq 1 ]; then
    xdotool windowfocus --sync "$(x_window Calvetra)" key F10 Down
    shoot ribbon-keyboard.png Calvetra 170 || step_failed ribbon-keyboard.png
    xdotool key Escape
else
    step_failed "ribbon-keyboard.png: not logged in"
fi

# The main window while a recording plays: "Redare" on the page "Fișiere audio" plays the row
# the list has current after the login (the newest); rows without a recording are passed over
# upwards (Up in the list) until one plays. Stopped again after the picture.
play_current_row() {
    atspi tab "Fișiere audio" && atspi press - Redare &&
        wait_for 5 "the position bar showing" atspi showing "Poziția redării"
}
playing=0
if [ "$logged_in" -eq 1 ]; then
    for _ in 1 2 3 4 5 6; do
        if play_current_row; then
            playing=1
            break
        fi
        xdotool key Up
    done
fi
if [ "$playing" -eq 1 ]; then
    sleep 2 # the position moves on from the start
    shoot main-window-playback.png Calvetra || step_failed main-window-playback.png
    atspi press - Stop || true
else
    step_failed "main-window-playback.png: no recording played"
fi

# "Utilizatori" is on the ribbon's page "Setări". It opens a modal window, which the action of
# the accessibility bus would wait for: the button is found there and clicked with the mouse.
click_button() {
    local point
    point=$(atspi centre "$1") || return 1
    # shellcheck disable=SC2086 # "x y"
    xdotool mousemove $point click 1
}
if [ "$logged_in" -eq 1 ] &&
    wait_for 10 "the ribbon page \"Setări\" being chosen" atspi tab "Setări" &&
    wait_for 10 "the button \"Utilizatori\" being clicked" click_button Utilizatori &&
    wait_for 15 "the users window \"Utilizatori\" showing" shown Utilizatori; then
    # The window opens maximised; without a window manager the script does what one would.
    xdotool windowmove "$(x_window Utilizatori)" 0 0 windowsize "$(x_window Utilizatori)" \
        1280 800 || true
    sleep 0.5
    shoot users-window.png Utilizatori || step_failed users-window.png
    # Closed again without a change, so that the recorder ends cleanly.
    atspi press Utilizatori "Renunță" || true
else
    step_failed "users-window.png: no users window"
fi

# The audit window, "Jurnal de audit" on the page "Setări": the demo login's rows.
audit_title="Jurnal de audit"
if [ "$logged_in" -eq 1 ] &&
    wait_for 10 "the ribbon page \"Setări\" being chosen" atspi tab "Setări" &&
    wait_for 10 "the button \"$audit_title\" being clicked" click_button "$audit_title" &&
    wait_for 15 "the audit window \"$audit_title\" showing" shown "$audit_title"; then
    xdotool windowmove "$(x_window "$audit_title")" 0 0 windowsize "$(x_window "$audit_title")" \
        1280 800 || true
    sleep 0.5
    shoot audit-window.png "$audit_title" || step_failed audit-window.png
    atspi press "$audit_title" "Închide" || true
    wait_for 10 "the audit window closing" hidden "$audit_title" || true
else
    step_failed "audit-window.png: no audit window"
fi

# A maximised window, as a window manager would show it.
maximise() {
    local id
    id=$(x_window "$1")
    if [ -n "$id" ]; then
        xdotool windowmove "$id" 0 0 windowsize "$id" 1280 800 || true
    fi
    sleep 0.5
}

# The filter dialog, opened through "Filtrare" on the first ribbon page and closed again.
if [ "$logged_in" -eq 1 ] &&
    wait_for 10 "the ribbon page \"Autentificare\" being chosen" atspi tab "Autentificare" &&
    wait_for 10 "the button \"Filtrare\" being clicked" click_button Filtrare &&
    wait_for 15 "the filter dialog \"Filtrare\" showing" shown Filtrare; then
    shoot filter-dialog.png Filtrare || step_failed filter-dialog.png
    atspi press Filtrare "Închide" || true
    wait_for 10 "the filter dialog closing" hidden Filtrare || true
else
    step_failed "filter-dialog.png: no filter dialog"
fi

# The page "Fișiere audio" with its group "După incident", the list showing the marks of the
# demo rows with a note and with an evidence hold; then the note dialog of the current row (the
# newest, which has the note), left with "Renunță".
note_title="Notă pe apel"
if [ "$logged_in" -eq 1 ] &&
    wait_for 10 "the ribbon page \"Fișiere audio\" being chosen" atspi tab "Fișiere audio"; then
    sleep 0.5
    shoot call-notes.png Calvetra || step_failed call-notes.png
    if wait_for 10 "the button \"Notă\" being clicked" click_button "Notă" &&
        wait_for 15 "the note dialog \"$note_title\" showing" shown "$note_title"; then
        shoot note-dialog.png "$note_title" || step_failed note-dialog.png
        atspi press "$note_title" "Renunță" || true
        wait_for 10 "the note dialog closing" hidden "$note_title" || true
    else
        step_failed "note-dialog.png: no note dialog"
    fi
else
    step_failed "call-notes.png and note-dialog.png: no page \"Fișiere audio\""
fi

# The audio lines window, "Linii audio" on the page "Setări"; "Închide" only hides it.
lines_title="Linii audio"
if [ "$logged_in" -eq 1 ] &&
    wait_for 10 "the ribbon page \"Setări\" being chosen" atspi tab "Setări" &&
    wait_for 10 "the button \"Linii audio\" being clicked" click_button "Linii audio" &&
    wait_for 15 "the lines window \"$lines_title\" showing" shown "$lines_title"; then
    maximise "$lines_title"
    shoot lines-window.png "$lines_title" || step_failed lines-window.png
    atspi press "$lines_title" "Închide" || true
    wait_for 10 "the lines window closing" hidden "$lines_title" || true
else
    step_failed "lines-window.png: no lines window"
fi

# The options dialog on its first page, then "Alte setări" from its page "Diverse"; both are
# left with "Renunță", so that nothing is stored.
if [ "$logged_in" -eq 1 ] &&
    wait_for 10 "the ribbon page \"Setări\" being chosen" atspi tab "Setări" &&
    wait_for 10 "the button \"Opțiuni\" being clicked" click_button "Opțiuni" &&
    wait_for 15 "the options dialog \"Opțiuni\" showing" shown "Opțiuni"; then
    shoot options-window.png "Opțiuni" || step_failed options-window.png
    if wait_for 10 "the options page \"Diverse\" being chosen" atspi tab Diverse &&
        wait_for 10 "the button \"Alte setări\" being clicked" click_button "Alte setări" &&
        wait_for 15 "the dialog \"Alte setări\" showing" shown "Alte setări"; then
        shoot other-settings.png "Alte setări" || step_failed other-settings.png
        atspi press "Alte setări" "Renunță" || true
        wait_for 10 "the dialog \"Alte setări\" closing" hidden "Alte setări" || true
    else
        step_failed "other-settings.png: no other settings dialog"
    fi
    restart_title="Repornire aplicație"
    if wait_for 10 "the options page \"Diverse\" being chosen" atspi tab Diverse &&
        wait_for 10 "the button \"$restart_title\" being clicked" click_button "$restart_title" &&
        wait_for 15 "the window \"$restart_title\" showing" shown "$restart_title"; then
        shoot restart-window.png "$restart_title" || step_failed restart-window.png
        atspi press "$restart_title" "Renunță" || true
        wait_for 10 "the window \"$restart_title\" closing" hidden "$restart_title" || true
    else
        step_failed "restart-window.png: no restart window"
    fi
    if wait_for 10 "the options page \"Linii audio\" being chosen" atspi tab "Linii audio"; then
        shoot options-lines.png "Opțiuni" || step_failed options-lines.png
    else
        step_failed "options-lines.png: no page \"Linii audio\""
    fi
    atspi press "Opțiuni" "Renunță" || true
    wait_for 10 "the options dialog closing" hidden "Opțiuni" || true
else
    step_failed "options-window.png and other-settings.png: no options dialog"
fi

# The language editor, "Personalizare limbă" on the page "Setări", left with "Renunță".
translate_title="Personalizare limbă"
if [ "$logged_in" -eq 1 ] &&
    wait_for 10 "the ribbon page \"Setări\" being chosen" atspi tab "Setări" &&
    wait_for 10 "the button \"$translate_title\" being clicked" click_button "$translate_title" &&
    wait_for 15 "the language editor showing" shown "$translate_title"; then
    shoot translate-window.png "$translate_title" || step_failed translate-window.png
    atspi press "$translate_title" "Renunță" || true
    wait_for 10 "the language editor closing" hidden "$translate_title" || true
else
    step_failed "translate-window.png: no language editor"
fi

# The colour legend, "Legendă culori" beside "Monitor" and "Filtrare"; Escape closes it.
legend_title="Legendă culori"
if [ "$logged_in" -eq 1 ] &&
    wait_for 10 "the ribbon page \"Autentificare\" being chosen" atspi tab "Autentificare" &&
    wait_for 10 "the button \"$legend_title\" being clicked" click_button "$legend_title" &&
    wait_for 15 "the colour legend showing" shown "$legend_title"; then
    shoot colour-legend.png "$legend_title" || step_failed colour-legend.png
    xdotool key Escape || true
    wait_for 10 "the colour legend closing" hidden "$legend_title" || true
else
    step_failed "colour-legend.png: no colour legend"
fi

# The main window in English: the recorder started again with "Language" 1.
stop_recorder
"$program/calvetra-admin" --program-folder "$program" set integer Language 1 >/dev/null
start_recorder
if log_in "" "Log in" User Password OK; then
    shoot main-window-en.png Calvetra || step_failed main-window-en.png
else
    step_failed main-window-en.png
fi

mkdir -p "$repo/docs/screenshots"
for file in "$pictures"/*.png; do
    [ -e "$file" ] || continue
    cp "$file" "$repo/docs/screenshots/"
    say "wrote docs/screenshots/$(basename "$file")"
done
if [ ${#problems[@]} -gt 0 ]; then
    printf 'make-screenshots: %s\n' "${problems[@]}" >&2
    exit 1
fi
say "done"

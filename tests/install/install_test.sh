#!/usr/bin/env bash
# cmake --install makes a program folder at the chosen prefix: the programs, Data/, Wavs/ with
# the prompts, desktop entries and icons, the systemd user unit, and no database password; the
# first "calvetra-admin init" makes the folder's own password and main database, and the
# launcher reads it.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$1"
source_dir="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() { # description, command...
    local what="$1"
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what"
    fi
}

prefix="$work/Dispatch Centre/Calvetra"
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "0 passed, 1 failed"
    exit 1
fi

for program in Calvetra Start calvetra-admin; do
    check "$program is an executable program of the folder" test -x "$prefix/$program"
done
for language in "$source_dir"/data/prompts/[0-9]*/; do
    name=$(basename "$language")
    check "Wavs/$name holds every prompt" \
        diff -r -x '*.md' "$language" "$prefix/Wavs/$name"
done
conf="$prefix/Data/database.conf"
check "the installation carries no database password" test ! -e "$conf"
check "Data/ is owner-only" test "$(stat -c %a "$prefix/Data")" = 700

for entry in calvetra calvetra-start; do
    file="$prefix/share/applications/$entry.desktop"
    check "$entry.desktop is a valid desktop entry" desktop-file-validate "$file"
    icon=$(sed -n 's/^Icon=//p' "$file")
    check "$entry.desktop names its installed icon" test -f "$icon"
done
check "the recorder's entry starts the installed recorder" \
    grep -qxF "Exec=\"$prefix/Calvetra\"" "$prefix/share/applications/calvetra.desktop"
check "the launcher's entry starts the installed launcher" \
    grep -qxF "Exec=\"$prefix/Start\"" "$prefix/share/applications/calvetra-start.desktop"

unit="$prefix/lib/systemd/user/calvetra.service"
check "the systemd user unit is installed" test -f "$unit"
check "the unit starts the installed recorder" \
    grep -qxF "ExecStart=\"$prefix/Calvetra\"" "$unit"
check "the unit restarts the recorder after a failure and on its restart status" \
    sh -c "grep -qxF 'Restart=on-failure' '$unit' && grep -qxF 'RestartForceExitStatus=75' '$unit'"
check "the unit tells the recorder that it runs it" \
    grep -qxF "Environment=CALVETRA_SUPERVISOR=systemd" "$unit"
check "systemd accepts the unit and finds its program" systemd-analyze verify "$unit"
# The unit as ./run.sh --install-service writes it: a '%' of the folder is a specifier to
# systemd and must reach the unit doubled.
cmake -DCALVETRA_UNIT_FILE="$work/units/calvetra.service" \
    -DCALVETRA_PROGRAM_FOLDER="$work/Calvetra 100%/" \
    -P "$source_dir/cmake/CalvetraServiceUnit.cmake" >/dev/null
check "a '%' of the folder is doubled in the unit" \
    grep -qxF 'ExecStart="'"$work"'/Calvetra 100%%/Calvetra"' "$work/units/calvetra.service"

# The first init on the machine makes the folder's password; the folder works with it: the
# main database is created and read back, and the launcher (told not to start the recorder at
# log-on) reads its setting and ends.
export QT_QPA_PLATFORM=offscreen
check "calvetra-admin init in the installed folder" \
    sh -c "echo pw | '$prefix/calvetra-admin' init --password-file - >/dev/null"
check "database.conf is readable only by its owner" test "$(stat -c %a "$conf")" = 600
password=$(sed -n 's/^DatabasePassword=//p' "$conf")
check "the first init made a password of 144 random bits" test "${#password}" -eq 36
check "calvetra-admin set in the installed folder" \
    "$prefix/calvetra-admin" set boolean "Automatic open" false
check "the installed launcher reads the setting and ends" \
    timeout 20 "$prefix/Start"

# Another folder initialised on the same machine gets a password of its own.
other="$work/Other Centre"
cmake --install "$build" --prefix "$other" >"$work/install-other.log" 2>&1
echo pw | "$other/calvetra-admin" init --password-file - >/dev/null
check "each program folder gets a password of its own" \
    test "$(sed -n 's/^DatabasePassword=//p' "$other/Data/database.conf")" != "$password"

# A second install keeps the password: the databases of the folder are encrypted with it.
cmake --install "$build" --prefix "$prefix" >"$work/install2.log" 2>&1
check "a second install keeps the password" \
    test "$(sed -n 's/^DatabasePassword=//p' "$conf")" = "$password"
check "the main database still opens after a second install" \
    "$prefix/calvetra-admin" get boolean "Automatic open"

# Staged for a package: the files go below DESTDIR, the entries name the final prefix.
DESTDIR="$work/stage" cmake --install "$build" --prefix /opt/calvetra >"$work/install3.log" 2>&1
check "DESTDIR receives the folder" test -x "$work/stage/opt/calvetra/Start"
check "a staged tree carries no database password" \
    test -z "$(find "$work/stage" -name database.conf)"
check "entries staged in DESTDIR name the final folder" \
    grep -qxF 'Exec="/opt/calvetra/Calvetra"' "$work/stage/opt/calvetra/share/applications/calvetra.desktop"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

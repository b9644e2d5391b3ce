#!/usr/bin/python3
"""End-to-end: an operator's round on the real recorder with the keyboard alone.

The recorder runs on a private X server and plays into a private sound server of its own
(tools/test-audio.sh in the work folder). A program folder holds the demo archives of today
and yesterday. With keys only (xdotool key and type: no pointer motion, no click), an operator
  - logs in through the login dialog,
  - opens the filter with Ctrl+F, sets both calendars to yesterday and types a number that only
    one of yesterday's recordings carries, and runs it with Enter,
  - plays the one row found with F5 (the ribbon's playback page, reached with F10 and the
    arrow keys, shows it playing),
  - exports it with Ctrl+E, the folder typed into the folder dialog,
  - logs out from the ribbon (F10, Down, Enter on "Închide") and opens the login again with
    Ctrl+L.
The accessibility bus is only read: which window is shown, where the focus is, what the list
holds. The exported file's bytes are the stored attachment's.

Exit status 77 (skipped) only when the machine lacks Xvfb, xdotool, the buses, pyatspi or the
sound server.

    keyboard_e2e.py --program-dir BUILD/program --audio-dir SOURCE/data/demo
"""

import argparse
import datetime
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(SOURCE, "tools", "desktop"))
sys.path.insert(0, HERE)

from desktopsession import missing_tools  # noqa: E402

if not missing_tools():
    from desktopsession import DesktopSession  # noqa: E402
    from filter_export_e2e import (DEMO_ADMIN, DEMO_PASSWORD, ProgramFolder,  # noqa: E402
                                   check, export_dialog, wav_files)
    from uidriver import BUTTONS, TABLES, NotFound, dump, sensitive, wait_until  # noqa: E402

SKIPPED = 77
MAX_TABS = 40  # a dialog's controls, at most, when Tab walks to one of them
NUMBER_FIELD = "Număr format / CLIP"  # the filter's field and the call list's column


def pointer(session):
    return session.x("xdotool", "getmouselocation").split()[:2]


def focus_on(recorder, window, name, seconds=5):
    """Waits until the control named `name` in `window` has the focus."""
    wait_until(seconds, f'the focus on "{name}" in "{window}"',
               lambda: recorder.has_focus(window, name))


def tab_to(session, recorder, window, name):
    """Tab until the control named `name` in `window` has the focus."""
    for _ in range(MAX_TABS):
        if recorder.has_focus(window, name):
            return
        session.keys("Tab")
        time.sleep(0.2)  # the bus tells the new focus a moment later
    focus_on(recorder, window, name, 3)


def unique_number(folder, day):
    """A number of a recording of `day` that no other row of the day holds in its number:
    the filter's number condition (anywhere in C4) then finds that row alone. The row's
    recording id and line as well."""
    stamp = day.strftime("%Y%m%d")
    archive = folder_archives(folder, stamp)
    check(archive, f"no call archive of {day}")
    rows = folder.sql(archive[0], f"SELECT C4, C9, C12 FROM Rec_{stamp}")
    numbers = [r[0] for r in rows]
    for number, recording, line in rows:
        if number and recording and sum(number in n for n in numbers) == 1:
            return number, recording, line
    raise AssertionError(f"no recording of {day} has a number of its own: {rows}")


def folder_archives(folder, stamp):
    return glob.glob(os.path.join(folder.path, "Records", "Year_*", "*", "Day_*",
                                  f"Rec_{stamp}.dbe"))


class PrivateSound:
    """A sound server of this test's own, so that what it plays reaches no other test."""

    def __init__(self, work):
        self.dir = os.path.join(work, "audio")
        self.script = os.path.join(SOURCE, "tools", "test-audio.sh")
        self.env = {}

    def __enter__(self):
        done = subprocess.run(["bash", self.script, "start", self.dir], capture_output=True,
                              text=True)
        if done.returncode != 0:
            raise RuntimeError(f"no private sound server: {done.stderr}")
        for line in done.stdout.splitlines():
            if line.startswith("export ") and "=" in line:
                key, value = line[len("export "):].split("=", 1)
                self.env[key] = value
        return self

    def recorder_env(self):
        """What the recorder needs to play into line 1 of this server through ALSA's default
        device (its own runtime and configuration folders stay the desktop's)."""
        cookie = os.path.join(self.env.get("XDG_CONFIG_HOME", ""), "pulse", "cookie")
        env = {"PULSE_SERVER": self.env["PULSE_SERVER"], "PULSE_SINK": "line1"}
        if os.path.exists(cookie):
            env["PULSE_COOKIE"] = cookie
        return env

    def __exit__(self, *exc):
        subprocess.run(["bash", self.script, "stop", self.dir], capture_output=True)
        return False


def run(args, work):
    yesterday = datetime.date.today() - datetime.timedelta(days=1)
    folder = ProgramFolder(os.path.join(work, "program"), args.program_dir, args.audio_dir)
    folder.create()
    number, recording, line = unique_number(folder, yesterday)
    print(f"yesterday's recording {recording} is the only row with number {number}")
    export_to = os.path.join(work, "export")
    os.makedirs(export_to)

    with PrivateSound(work) as sound, DesktopSession(work) as session:
        recorder = session.start_recorder(folder.path, sound.recorder_env())
        try:
            at_start = pointer(session)
            drive(session, recorder, number, export_to)
            check(pointer(session) == at_start, "the pointer moved")
            exported = wav_files(export_to)
            check(len(exported) == 1, f"one file exported: {exported}")
            with open(os.path.join(export_to, exported[0]), "rb") as f:
                check(f.read() == folder.attachment(recording, line),
                      "the exported bytes are not the stored recording's")
        except (AssertionError, TimeoutError, NotFound):
            print("the recorder's windows at the failure:", file=sys.stderr)
            dump(recorder.application(), out=sys.stderr)
            print(session.log_tail(), file=sys.stderr)
            raise
        status = session.stop_recorder()
        check(status is not None, "the recorder did not end on a termination request")


def drive(session, recorder, number, export_to):
    main = "Calvetra"
    # The login: the dialog's focus starts in the user name.
    wait_until(30, 'the login dialog "Autentificare"', lambda: recorder.window("Autentificare"))
    session.focus_window("Autentificare")
    focus_on(recorder, "Autentificare", "Utilizator")
    session.x("xdotool", "type", "--delay", "20", DEMO_ADMIN)
    session.keys("Tab")
    session.x("xdotool", "type", "--delay", "20", DEMO_PASSWORD)
    session.keys("Return")
    wait_until(15, "the login dialog closing", lambda: not recorder.window("Autentificare"))
    wait_until(30, "the call list showing the demo rows", lambda: recorder.rows("Lista apeluri"))

    # Ctrl+F: the filter; both calendars one day back (the arrow keys move the selected day).
    session.focus_window(main)
    session.keys("ctrl+f")
    wait_until(15, 'the filter dialog "Filtrare"', lambda: recorder.window("Filtrare"))
    session.focus_window("Filtrare")
    for calendar in ("De la data", "La data"):
        tab_to(session, recorder, "Filtrare", calendar)
        session.keys("Left")
    tab_to(session, recorder, "Filtrare", NUMBER_FIELD)
    session.x("xdotool", "type", "--delay", "20", number)
    session.keys("Return")
    wait_until(15, "the filter dialog closing", lambda: not recorder.window("Filtrare"))
    wait_until(60, "the filter view showing one row", lambda: (
        recorder.rows("Lista apeluri") == 1 and recorder.find(BUTTONS, "Filtrare")))
    titles = recorder.column_titles("Lista apeluri")
    shown = recorder.cells("Lista apeluri", titles.index(NUMBER_FIELD))
    check([c.strip() for c in shown] == [number], f"the row found shows {shown}")

    # F5 plays the row found; the playback page (F10, Right) shows the player running.
    session.focus_window(main)
    focus_on(recorder, main, "Lista apeluri")
    session.keys("F5")
    session.keys("F10", "Right")
    wait_until(15, '"Pauză" enabled: the recording plays', lambda: (
        sensitive(recorder.need(BUTTONS, "Pauză"))))
    session.keys("Escape")

    # Ctrl+E: the export, into a folder typed into the folder dialog.
    session.keys("ctrl+e")
    dialog = wait_until(15, "the folder dialog of the export", lambda: export_dialog(recorder))
    session.focus_window(dialog.name)
    session.keys("ctrl+a")
    session.x("xdotool", "type", "--delay", "10", export_to)
    # The first Enter may only take the completion the name box offers.
    for _ in range(3):
        session.keys("Return")
        try:
            wait_until(3, "the folder dialog closing", lambda: not export_dialog(recorder))
            break
        except TimeoutError:
            continue
    check(not export_dialog(recorder), "the folder dialog did not take the folder")
    wait_until(60, "the file exported and the export idle", lambda: (
        wav_files(export_to) and recorder.find(BUTTONS, "Exportă")))

    # The logout from the ribbon: F10 to the tabs, back to the first page, Down into it, where
    # "Închide" is the first button that acts, and Enter.
    session.focus_window(main)
    session.keys("F10", "Left")
    wait_until(5, 'the page "Autentificare" shown', lambda: recorder.find(BUTTONS, "Închide"))
    session.keys("Down")
    focus_on(recorder, main, "Închide")
    session.keys("Return")
    wait_until(15, "the call list hidden after the logout",
               lambda: not recorder.find(TABLES, "Lista apeluri"))
    check(sensitive(recorder.need(BUTTONS, "Deschide")), '"Deschide" enabled after the logout')

    # Ctrl+L logs in again: the login dialog comes back; Escape leaves it.
    session.keys("ctrl+l")
    wait_until(15, "the login dialog again", lambda: recorder.window("Autentificare"))
    session.focus_window("Autentificare")
    session.keys("Escape")
    wait_until(15, "the login dialog closing", lambda: not recorder.window("Autentificare"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--audio-dir", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    missing = missing_tools()
    if shutil.which("pulseaudio") is None:
        missing.append("pulseaudio")
    if missing:
        print("SKIPPED: this machine lacks " + " ".join(missing) +
              " (tools/install-packages.sh with TEST_PACKAGES of tools/packages.sh installs them)")
        return SKIPPED
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda number, frame: sys.exit(128 + number))
    work = tempfile.mkdtemp(prefix="calvetra-keyboard.")
    try:
        run(args, work)
    except (AssertionError, TimeoutError, NotFound, RuntimeError) as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        if args.keep:
            print(f"work folder kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())

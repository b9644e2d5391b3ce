#!/usr/bin/python3
"""End-to-end: the real recorder on a private X server, driven through the accessibility bus.

A program folder gets archives on six days, all made by the recorder itself: the demo tool
stores today and yesterday through the recorder's intake and ingestion, and hand-off files
with past dates, placed in Messages/ before the start, are stored by the running recorder into
their own day archives. An operator logs in through the login dialog, filters four days
through the filter dialog (the first day from 10:00:00 on, the calendars set with the
keyboard), and exports the result through the folder dialog. Then:
  - the filter view holds exactly the archived rows of the range (the time rule of the first
    day applied, today and a day before the range left out);
  - the export folder holds one file per recording of the result, named after its row, and
    the files' bytes are the attachments the day archives hold, which are the source WAVs.

Exit status 77 (skipped) only when the machine lacks Xvfb, xdotool, the buses or pyatspi.

    filter_export_e2e.py --program-dir BUILD/program --audio-dir SOURCE/data/demo
"""

import argparse
import csv
import datetime
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "desktop"))

from desktopsession import missing_tools  # noqa: E402

if not missing_tools():
    import pyatspi  # noqa: E402
    from desktopsession import DesktopSession  # noqa: E402
    from uidriver import BOXES, BUTTONS, NotFound, dump, find, showing, wait_until  # noqa: E402

SKIPPED = 77
ADMIN_PASSWORD = "e2e-admin"
DEMO_ADMIN, DEMO_PASSWORD = "admin", "e2e-demo-admin"
FIRST_DAY_FROM = "10:00:00"  # "De la ora": rows of the first day before it are left out
HANDOFF_LINE = (3, "103")    # line number and identifier of the hand-offs
HANDOFF_TIMES = ("09:15:00", "16:40:05")  # one before and one after FIRST_DAY_FROM


def fail(message):
    raise AssertionError(message)


def check(condition, message):
    if not condition:
        fail(message)


class ProgramFolder:
    def __init__(self, path, build_program, audio_dir):
        self.path = path
        self.audio_dir = audio_dir
        os.makedirs(os.path.join(path, "Data"))
        for name in ("Calvetra", "calvetra-admin", "calvetra-demo-folder"):
            shutil.copy2(os.path.join(build_program, name), path)
        for name in ("translate.tsv",):
            source = os.path.join(build_program, "Data", name)
            if os.path.exists(source):
                shutil.copy2(source, os.path.join(path, "Data"))
        if os.path.isdir(os.path.join(build_program, "Wavs")):
            shutil.copytree(os.path.join(build_program, "Wavs"), os.path.join(path, "Wavs"))

    def run(self, *argv, stdin=None):
        done = subprocess.run([os.path.join(self.path, argv[0]), "--program-folder", self.path,
                               *argv[1:]], input=stdin, capture_output=True, text=True)
        check(done.returncode == 0, f"{' '.join(argv[:2])} failed ({done.returncode}):\n"
                                    f"{done.stdout}{done.stderr}")
        return done.stdout

    def create(self):
        self.run("calvetra-admin", "init", "--password-file", "-", stdin=ADMIN_PASSWORD + "\n")
        print(self.run("calvetra-demo-folder", "--audio-folder", self.audio_dir,
                       f"--{DEMO_ADMIN}-password", DEMO_PASSWORD), end="")

    def place_handoffs(self, days):
        """Two hand-offs per day in Messages/, with the sources of their audio in order."""
        drop = os.path.join(self.path, "Messages")
        os.makedirs(drop, exist_ok=True)
        line, line_id = HANDOFF_LINE
        count = 0
        for day in days:
            for when in HANDOFF_TIMES:
                count += 1
                sample = os.path.join(self.audio_dir, f"conversation{count % 3 + 1}.wav")
                code = day.strftime("%Y%m%d") + when.replace(":", "") + f"{count:011d}"
                audio = f"A{line}_{code}.wav"
                shutil.copyfile(sample, os.path.join(drop, audio))
                seconds = os.path.getsize(sample) // 8000
                fields = [day.isoformat(), when, line_id,
                          f"00:{seconds // 60:02d}:{seconds % 60:02d}", "0", line_id, audio, ""]
                with open(os.path.join(drop, f"M{line}_{code}.msg"), "w", newline="") as f:
                    f.write("".join(x + "\r\n" for x in fields))

    def pending_handoffs(self):
        return glob.glob(os.path.join(self.path, "Messages", "*"))

    def sql(self, database, query):
        out = self.run("calvetra-admin", "sql", database, query)
        return [line.split("\t") for line in out.splitlines()]

    def day_rows(self, day):
        """C1, C2, C3, C9 and C12 of every row of the day's call archive; none without one."""
        stamp = day.strftime("%Y%m%d")
        found = glob.glob(os.path.join(self.path, "Records", "Year_*", "*", "Day_*",
                                       f"Rec_{stamp}.dbe"))
        if not found:
            return []
        return self.sql(found[0], f"SELECT C1, C2, C3, C9, C12 FROM Rec_{stamp}")

    def attachment(self, recording_id, line_id):
        """The stored audio of a recording, from its line's day attachment archive."""
        check(recording_id.isdigit(), f"odd recording id {recording_id!r}")
        stamp = recording_id[:8]
        found = glob.glob(os.path.join(self.path, "Records", "Year_*", "*", "Day_*",
                                       f"RECBox_{line_id}", f"Msg_{stamp}.dbe"))
        check(len(found) == 1, f"no attachment archive of {line_id} on {stamp}: {found}")
        rows = self.sql(found[0], f"SELECT C1 FROM Msg_{stamp} WHERE C0 = '{recording_id}'")
        check(len(rows) == 1, f"the recording {recording_id} is not stored once: {len(rows)}")
        return bytes.fromhex(rows[0][0])


def expected_result(folder, first, last):
    """The rows the filter of `first` FIRST_DAY_FROM ... `last` 23:59:59 must show."""
    rows = []
    day = first
    while day <= last:
        for row in folder.day_rows(day):
            if day != first or row[1] >= FIRST_DAY_FROM:
                rows.append(row)
        day += datetime.timedelta(days=1)
    return sorted(rows)


def set_calendar(session, recorder, name, today, target):
    """Selects `target` in the filter dialog's calendar `name`, which shows `today`'s month:
    a click into the middle of the month's days, Home to its first day, then arrow keys."""
    x, y = recorder.calendar_grid_point(name, within="Filtrare")
    session.x("xdotool", "mousemove", str(x), str(y), "click", "1")
    steps = (target - today.replace(day=1)).days
    session.keys("Home", *(["Right" if steps > 0 else "Left"] * abs(steps)))


def export_dialog(recorder):
    """The folder dialog of "Exportă": the showing dialog that is not the main window."""
    app = recorder.application()
    for window in app:
        if window.getRole() == pyatspi.ROLE_DIALOG and showing(window):
            return window
    return None


def type_folder(recorder, dialog, folder):
    """Types `folder` into the folder dialog's name box and presses "Choose"."""
    box = find(dialog, BOXES, "Directory:")
    if box is None:  # the box is named by its label; take the first editable one otherwise
        queue = list(dialog)
        while queue and box is None:
            node = queue.pop(0)
            if node.getRole() in BOXES and showing(node) and \
                    node.getState().contains(pyatspi.STATE_EDITABLE):
                box = node
            queue.extend(c for c in node if c is not None)
    check(box is not None, "the folder dialog has no name box")
    box.queryEditableText().setTextContents(folder)
    button = find(dialog, BUTTONS, "Choose")
    check(button is not None, "the folder dialog has no \"Choose\" button")
    button.queryAction().doAction(0)


def run(args, work):
    today = datetime.date.today()
    days = [today - datetime.timedelta(days=n) for n in range(7)]
    folder = ProgramFolder(os.path.join(work, "program"), args.program_dir, args.audio_dir)
    folder.create()
    folder.place_handoffs([days[2], days[3], days[4], days[6]])
    export_to = os.path.join(work, "export")
    os.makedirs(export_to)

    with DesktopSession(work) as session:
        recorder = session.start_recorder(folder.path)
        try:
            drive(session, recorder, folder, days, export_to)
        except (AssertionError, TimeoutError, NotFound):
            # What the recorder showed when the step failed, and what it said.
            print("the recorder's windows at the failure:", file=sys.stderr)
            dump(recorder.application(), out=sys.stderr)
            print(session.log_tail(), file=sys.stderr)
            raise


def drive(session, recorder, folder, days, export_to):
    # Four days, yesterday the last: today and the day before the range are left out.
    today, first, last = days[0], days[4], days[1]
    wait_until(30, 'the login dialog "Autentificare"', lambda: recorder.window("Autentificare"))
    check(recorder.type("Autentificare", "Utilizator", DEMO_ADMIN), "user name not typed")
    check(recorder.type("Autentificare", "Parolă", DEMO_PASSWORD), "password not typed")
    check(recorder.press("Autentificare", "Bine"), '"Bine" not pressed')
    wait_until(15, "the login dialog closing", lambda: not recorder.window("Autentificare"))
    wait_until(30, "the call list showing the demo rows", lambda: recorder.rows("Lista apeluri"))
    # "Filtrare" at once after the login, as an operator would: the start's splash stays on top
    # of the ribbon for its first 6 s, which this click mostly falls in, and lets it through.
    wait_until(10, 'the ribbon page "Autentificare"', lambda: recorder.tab("Autentificare"))
    wait_until(10, '"Filtrare" clicked', lambda: recorder.click("Filtrare"))
    wait_until(15, 'the filter dialog "Filtrare"', lambda: recorder.window("Filtrare"))
    # The queue pump stores the hand-offs, the first look comes some seconds after start.
    wait_until(90, "the hand-offs being stored", lambda: not folder.pending_handoffs())

    expected = expected_result(folder, first, last)
    outside = [r for d in (days[0], days[6]) for r in folder.day_rows(d)]
    check(outside, "the days outside the range hold rows (so leaving them out shows)")
    check(any(r[0] == first.isoformat() and r[1] < FIRST_DAY_FROM
              for r in folder.day_rows(first)), "the first day holds a row before its hour")
    print(f"filter {first} {FIRST_DAY_FROM} ... {last}: {len(expected)} rows expected")

    session.focus_window("Filtrare")
    set_calendar(session, recorder, "De la data", today, first)
    set_calendar(session, recorder, "La data", today, last)
    check(recorder.type("Filtrare", "De la ora", FIRST_DAY_FROM), '"De la ora" not set')
    check(recorder.press("Filtrare", "Filtrează"), '"Filtrează" not pressed')
    wait_until(15, "the filter dialog closing", lambda: not recorder.window("Filtrare"))

    dates = wait_until(60, f"the filter view showing {len(expected)} rows", lambda: (
        recorder.rows("Lista apeluri") == len(expected) and
        recorder.find(BUTTONS, "Filtrare") and shown_dates(recorder)))
    want_dates = sorted(r[0] + " " + r[1] for r in expected)
    check(dates == want_dates, f"the filter view shows {dates}, the archives {want_dates}")

    recordings = [r for r in expected if r[2] and r[3]]
    check(len(recordings) >= 6, f"the range holds recordings: {len(recordings)}")
    wait_until(10, 'the ribbon page "Fișiere audio"', lambda: recorder.tab("Fișiere audio"))
    wait_until(10, '"Exportă" clicked', lambda: recorder.click("Exportă"))
    dialog = wait_until(15, "the folder dialog of the export", lambda: export_dialog(recorder))
    type_folder(recorder, dialog, export_to)
    wait_until(15, "the folder dialog closing", lambda: not export_dialog(recorder))
    wait_until(120, f"{len(recordings)} files exported and the export idle", lambda: (
        len(wav_files(export_to)) >= len(recordings) and recorder.find(BUTTONS, "Exportă")))

    check_export(folder, export_to, recordings)
    status = session.stop_recorder()
    check(status is not None, "the recorder did not end on a termination request")
    if status != 0:
        print(f"note: the recorder ended with status {status}:\n{session.log_tail()}")


def shown_dates(recorder):
    """"date time" of every row of the call list, sorted."""
    titles = recorder.column_titles("Lista apeluri")
    date, time = titles.index("Data"), titles.index("Ora")
    rows = zip(recorder.cells("Lista apeluri", date), recorder.cells("Lista apeluri", time))
    return sorted(f"{d.strip()} {t.strip()}" for d, t in rows)


def wav_files(export_to):
    return sorted(f for f in os.listdir(export_to) if f.endswith(".wav"))


def check_export(folder, export_to, recordings):
    files = wav_files(export_to)
    print(f"exported {len(files)} files for {len(recordings)} recordings")
    check(len(files) == len(recordings), f"{len(files)} files for {len(recordings)} recordings:"
                                         f" {files}")
    # Each file is named after its row: date and time without separators lead the name.
    prefixes = sorted(f.split("_")[0] + "_" + f.split("_")[1] for f in files)
    want = sorted(r[0].replace("-", "") + "_" + r[1].replace(":", "") for r in recordings)
    check(prefixes == want, f"names {prefixes}, rows {want}")
    exported = sorted(open(os.path.join(export_to, f), "rb").read() for f in files)
    stored = sorted(folder.attachment(r[3], r[4]) for r in recordings)
    check(exported == stored, "the exported bytes differ from the stored attachments")
    sources = {open(os.path.join(folder.audio_dir, f"conversation{i}.wav"), "rb").read()
               for i in (1, 2, 3)}
    check(all(b in sources for b in exported), "an exported file is none of the source WAVs")
    # Beside them, their checksums, which the standard tool confirms.
    sums = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=export_to,
                          capture_output=True, text=True)
    check(sums.returncode == 0 and sums.stdout.count(": OK") == len(files),
          f"sha256sum -c SHA256SUMS: {sums.returncode} {sums.stdout} {sums.stderr}")
    # And the manifest, read by Python's own CSV reader: one record per file, with the hash
    # that SHA256SUMS lists and the user who exported it.
    with open(os.path.join(export_to, "manifest.csv"), newline="", encoding="utf-8") as f:
        records = list(csv.reader(f))
    check(records and records[0][0] == "File" and records[0][11] == "SHA-256",
          f"manifest header {records[:1]}")
    listed = {}
    with open(os.path.join(export_to, "SHA256SUMS"), encoding="utf-8") as f:
        for line in f:
            digest, name = line.rstrip("\n").split("  ", 1)
            listed[name] = digest
    check(sorted(r[0] for r in records[1:]) == files, f"manifest files {records[1:]}")
    check(all(r[11] == listed[r[0]] and r[12] == DEMO_ADMIN for r in records[1:]),
          "the manifest's hashes or exporter differ from SHA256SUMS and the user")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program-dir", required=True)
    parser.add_argument("--audio-dir", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    missing = missing_tools()
    if missing:
        print("SKIPPED: this machine lacks " + " ".join(missing) +
              " (tools/install-packages.sh with TEST_PACKAGES of tools/packages.sh installs them)")
        return SKIPPED
    # A termination request (ctest's timeout, an interrupt) still stops what was started.
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, lambda number, frame: sys.exit(128 + number))
    work = tempfile.mkdtemp(prefix="calvetra-filter-export.")
    try:
        run(args, work)
    except (AssertionError, TimeoutError, NotFound) as e:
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

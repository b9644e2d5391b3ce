#!/usr/bin/env python3
"""How much of the speech played in a kill -9 soak no stored recording covers, and where.

    kill-soak-coverage.py WORK_DIR

WORK_DIR is the soak's temporary folder; it holds
  played.log  one row per conversation played: line number, start and end (wall clock, ms),
              the wave file (the end is earlier than the file's length when the feed stopped)
  kills.log   one row per kill: kill number, the time of the kill and the time the eight lines
              captured again (ms); a row "start 0 T" for the first start, whose lines capture at T
  program/    the program folder, read with its own calvetra-admin ("sql")
  recorder.log  what the recorders said: the runs each start took up after a kill

The speech of a conversation is its voiced stretches (quarter-second blocks above the
recorder's start level), placed at the time paplay started it. A recording covers
[start, start + duration] of its call-record row (C1 date, C2 time, C7 duration, C12 line id),
read from every day archive below Records/ and from the live table "Records", each recording
(C9) once. A row that spans a kill is a conversation the kill cut and the next start made one
recording of: its audio is the run taken up (from the row's start, as long as recorder.log
says) and, for the rest of the row's length, what followed once the lines captured again.
Speech that no recording covers is split into what falls inside a kill window [kill - 10 s,
capturing again], inside the start-up (before the lines first captured), and outside both;
of the outside part, what lies within 1 s of a recording's start or end is counted apart as
tolerance: start times are kept to the second, durations are whole seconds,
and a level-activated line opens a run only once a burst has crossed its threshold.
"""
import datetime
import glob
import os
import re
import subprocess
import sys
import time
import wave

BLOCK = 0.25  # seconds per level block of a wave
LEVEL = 2  # mean deviation from the 8-bit mid-point that counts as voiced
KILL_WINDOW = 10.0  # seconds before a kill whose run may be lost with the process
TOLERANCE = 1.0  # seconds at either end of a recording


def voiced_stretches(path):
    """The voiced stretches of an 8-bit mono wave, as (from, to) seconds into the file."""
    with wave.open(path) as w:
        if w.getsampwidth() != 1 or w.getnchannels() != 1:
            raise SystemExit(f"{path}: not an 8-bit mono wave")
        rate = w.getframerate()
        data = w.readframes(w.getnframes())
    step = int(rate * BLOCK)
    stretches = []
    for i in range(0, len(data), step):
        block = data[i : i + step]
        level = sum(abs(b - 128) for b in block) / max(len(block), 1)
        if level < LEVEL:
            continue
        begin, end = i / rate, (i + len(block)) / rate
        if stretches and abs(stretches[-1][1] - begin) < 1e-9:
            stretches[-1] = (stretches[-1][0], end)
        else:
            stretches.append((begin, end))
    return stretches


def merge(intervals):
    merged = []
    for a, b in sorted(intervals):
        if merged and a <= merged[-1][1]:
            merged[-1] = (merged[-1][0], max(merged[-1][1], b))
        elif b > a:
            merged.append((a, b))
    return merged


def subtract(intervals, holes):
    """intervals minus holes (both merged), as a merged list."""
    out = []
    for a, b in intervals:
        pieces = [(a, b)]
        for h0, h1 in holes:
            nxt = []
            for p0, p1 in pieces:
                if h1 <= p0 or h0 >= p1:
                    nxt.append((p0, p1))
                    continue
                if p0 < h0:
                    nxt.append((p0, h0))
                if h1 < p1:
                    nxt.append((h1, p1))
            pieces = nxt
        out.extend(pieces)
    return merge(out)


def length(intervals):
    return sum(b - a for a, b in intervals)


def parse_start(date, clock):
    for fmt in ("%Y-%m-%d", "%d.%m.%Y", "%d/%m/%Y", "%Y%m%d", "%d-%m-%Y"):
        try:
            day = datetime.datetime.strptime(date.strip(), fmt)
            break
        except ValueError:
            continue
    else:
        return None
    try:
        h, m, s = (int(x) for x in clock.strip().split(":"))
    except ValueError:
        return None
    return time.mktime(day.replace(hour=h, minute=m, second=s).timetuple())


def parse_duration(text):
    try:
        h, m, s = (int(x) for x in text.strip().split(":"))
    except ValueError:
        return None
    return h * 3600 + m * 60 + s


def recordings(folder):
    """{line id: [(start, end)]} of every stored recording, each recording once, and the
    rows whose start or duration could not be read."""
    admin = os.path.join(folder, "calvetra-admin")
    sources = [
        (path, os.path.basename(path)[:-4])
        for path in glob.glob(os.path.join(folder, "Records", "**", "Rec_*.dbe"), recursive=True)
    ]
    sources.append((os.path.join(folder, "Data", "MainDatabase.dbe"), '"Records"'))
    seen, by_line, unreadable = set(), {}, []
    for path, table in sources:
        if not os.path.isfile(path):
            continue
        query = f"SELECT C9, C12, C1, C2, C7 FROM {table} WHERE C9 IS NOT NULL AND C9 <> ''"
        result = subprocess.run(
            [admin, "--program-folder", folder, "sql", path, query],
            capture_output=True, text=True, check=False)
        if result.returncode != 0:
            unreadable.append(f"{path}: {result.stderr.strip()}")
            continue
        for row in result.stdout.splitlines():
            fields = row.split("\t")
            if len(fields) != 5 or fields[0] in seen:
                continue
            recording, line, date, clock, duration = fields
            start, seconds = parse_start(date, clock), parse_duration(duration)
            if start is None or seconds is None:
                unreadable.append(f"{recording}: {date} {clock} {duration}")
                continue
            seen.add(recording)
            by_line.setdefault(line.strip(), []).append((start, start + seconds, recording))
    return by_line, unreadable


RECOVERED = re.compile(r"^Line (\d+): a run of (\d+) ms started (\S+) was left by an unexpected stop")


def recovered_runs(log_path):
    """{(line number, start): seconds} of the runs the recorder took up after a kill, from
    the lines it logs for them ("Line 4: a run of 9000 ms started 2027-01-03T12:27:06 was
    left by an unexpected stop; ...")."""
    runs = {}
    if not os.path.isfile(log_path):
        return runs
    with open(log_path, errors="replace") as log:
        for row in log:
            found = RECOVERED.match(row)
            if not found:
                continue
            try:
                started = datetime.datetime.strptime(found.group(3), "%Y-%m-%dT%H:%M:%S")
            except ValueError:
                continue
            runs[(int(found.group(1)), time.mktime(started.timetuple()))] = (
                int(found.group(2)) / 1000)
    return runs


def placed(n, start, end, kills, runs):
    """Where the audio of a recording of line n lies on the wall clock. A recording whose row
    spans a kill is a cut conversation made one: the part taken up after the kill (from its
    start, as long as the recorder logged it) and the rest after the lines captured again."""
    for killed, capturing in kills:
        if not start < killed < end:
            continue
        taken = next((seconds for (line, at), seconds in runs.items()
                      if line == n and abs(at - start) <= 1), None)
        if taken is None or taken >= end - start:
            break
        return [(start, start + taken), (capturing, capturing + (end - start - taken))]
    return [(start, end)]


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    work = sys.argv[1]
    folder = os.path.join(work, "program")

    stretches_of = {}
    speech = {}  # line number -> [(from, to)] wall clock seconds
    with open(os.path.join(work, "played.log")) as played:
        for row in played:
            n, begin_ms, end_ms, path = row.split(maxsplit=3)
            path = path.strip()
            if path not in stretches_of:
                stretches_of[path] = voiced_stretches(path)
            begin, end = int(begin_ms) / 1000, int(end_ms) / 1000
            for a, b in stretches_of[path]:
                piece = (begin + a, min(begin + b, end))
                if piece[1] > piece[0]:
                    speech.setdefault(int(n), []).append(piece)

    kill_windows, startup, kill_times = [], [], []
    with open(os.path.join(work, "kills.log")) as kills:
        for row in kills:
            name, killed_ms, capturing_ms = row.split()
            if name == "start":
                startup = [(0.0, int(capturing_ms) / 1000)]
            else:
                kill_times.append((int(killed_ms) / 1000, int(capturing_ms) / 1000))
                kill_windows.append((int(killed_ms) / 1000 - KILL_WINDOW, int(capturing_ms) / 1000))
    kill_windows = merge(kill_windows)
    runs = recovered_runs(os.path.join(work, "recorder.log"))

    by_line, unreadable = recordings(folder)
    totals = dict(played=0.0, covered=0.0, missing=0.0, kill=0.0, startup=0.0, tolerance=0.0,
                  outside=0.0)
    details = []
    for n in sorted(speech):
        said = merge(speech[n])
        stored = by_line.get(f"10{n}", [])
        parts = [p for a, b, _ in stored for p in placed(n, a, b, kill_times, runs)]
        covered = merge(parts)
        missing = subtract(said, covered)
        after_kills = subtract(missing, kill_windows)
        after_startup = subtract(after_kills, startup)
        near = merge((a - TOLERANCE, b + TOLERANCE) for a, b in parts)
        outside = subtract(after_startup, near)
        totals["played"] += length(said)
        totals["missing"] += length(missing)
        totals["kill"] += length(missing) - length(after_kills)
        totals["startup"] += length(after_kills) - length(after_startup)
        totals["tolerance"] += length(after_startup) - length(outside)
        totals["outside"] += length(outside)
        print(f"  line {n}: {len(stored)} recordings, speech {length(said):.1f} s, "
              f"missing {length(missing):.1f} s, outside the windows {length(outside):.1f} s")
        for a, b in outside:
            details.append((n, a, b))
    totals["covered"] = totals["played"] - totals["missing"]

    def clock(t):
        return datetime.datetime.fromtimestamp(t).strftime("%H:%M:%S.%f")[:-5]

    print(f"speech: played {totals['played']:.1f} s, covered {totals['covered']:.1f} s, "
          f"missing {totals['missing']:.1f} s")
    print(f"of the missing: {totals['kill']:.1f} s inside [kill - 10 s, capturing again], "
          f"{totals['startup']:.1f} s before the first capture, "
          f"{totals['tolerance']:.1f} s within {TOLERANCE:.0f} s of a recording's ends, "
          f"{totals['outside']:.1f} s outside")
    for n, a, b in details:
        print(f"  missing outside: line {n} {clock(a)} to {clock(b)} ({b - a:.1f} s)")
    for text in unreadable:
        print(f"  unreadable: {text}")


if __name__ == "__main__":
    main()

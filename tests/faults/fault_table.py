#!/usr/bin/env python3
"""Every file operation of start-up and of a save, made to fail in each way
it can, in a whole run of the built busyplot in a pseudo-terminal. Each row
checks the exit status, the "Runtime error" line (or the missing-log window),
that the terminal is put back, and that TIMELOG.BBS holds exactly its old
bytes or exactly the new record, whichever the row expects.

The failure is made by the preload library fault_inject.so, told by
BUSYPLOT_FAULT which call on TIMELOG.BBS fails and how."""

import argparse
import concurrent.futures
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_run  # noqa: E402
from pty_run import EDIT, ENTER, F2, F10  # noqa: E402

SAVE_BY_F2 = EDIT + [F2, ENTER, F10]
SAVE_AT_EXIT = EDIT + [F10, b"Y", ENTER]
TWO_SAVES = EDIT + [F2, ENTER, F2, ENTER, F10]
KEYS_NAMED = {id(SAVE_BY_F2): "edit, F2", id(SAVE_AT_EXIT): "edit, F10, Y",
              id(TWO_SAVES): "edit, F2, F2"}

WINDOW = "window"  # the missing-log window instead of a line

# (operation, BUSYPLOT_FAULT, keys, exit status, location of the line or
#  WINDOW or None, what TIMELOG.BBS holds afterwards)
ROWS = [
    ("nothing fails", "", SAVE_BY_F2, 0, None, "new"),
    ("nothing fails", "", SAVE_AT_EXIT, 0, None, "new"),
    ("open at start-up", "open:1:EACCES", SAVE_BY_F2, 1, WINDOW, "old"),
    ("open at start-up", "open:1:EIO", SAVE_BY_F2, 1, WINDOW, "old"),
    ("read at start-up", "read:1:EIO", SAVE_BY_F2, 5, "0001:0000", "old"),
    ("read at start-up", "read:1:short", SAVE_BY_F2, 0, None, "new"),
    ("read at start-up", "read:1:eof", SAVE_BY_F2, 100, "0001:0000", "old"),
    ("close after the read", "close:1:EIO", SAVE_BY_F2, 5, "0002:0000", "old"),
    ("open for the save", "open:2:EACCES", SAVE_BY_F2, 13, "0003:0001", "old"),
    ("open for the save", "open:2:EIO", SAVE_BY_F2, 5, "0003:0001", "old"),
    ("read-back in the save", "read:2:EIO", SAVE_BY_F2, 5, "0008:0001", "old"),
    ("read-back in the save", "read:2:short", SAVE_BY_F2, 0, None, "new"),
    ("read-back in the save", "read:2:eof", SAVE_BY_F2, 0, None, "new"),
    ("truncate", "ftruncate:1:EIO", SAVE_BY_F2, 5, "0005:0001", "old"),
    ("truncate", "ftruncate:1:EROFS", SAVE_BY_F2, 30, "0005:0001", "old"),
    ("write", "write:1:ENOSPC", SAVE_BY_F2, 101, "0004:0001", "old"),
    ("write", "write:1:EDQUOT", SAVE_BY_F2, 101, "0004:0001", "old"),
    ("write", "write:1:EIO", SAVE_BY_F2, 5, "0004:0001", "old"),
    ("write", "write:1:short", SAVE_BY_F2, 0, None, "new"),
    ("write", "write:1:full", SAVE_BY_F2, 101, "0004:0001", "old"),
    ("fsync", "fsync:1:EIO", SAVE_BY_F2, 5, "0006:0001", "new"),
    ("fsync", "fsync:1:ENOSPC", SAVE_BY_F2, 28, "0006:0001", "new"),
    ("close after the save", "close:2:EIO", SAVE_BY_F2, 5, "0007:0001", "new"),
    ("close after the save", "close:2:EDQUOT", SAVE_BY_F2, 122, "0007:0001", "new"),
    ("write, save at the exit question", "write:1:ENOSPC", SAVE_AT_EXIT, 101, "0004:0001", "old"),
    ("fsync, save at the exit question", "fsync:1:EIO", SAVE_AT_EXIT, 5, "0006:0001", "new"),
    ("write of the second save", "write:2:ENOSPC", TWO_SAVES, 101, "0004:0002", "new"),
    ("truncate of the second save", "ftruncate:2:EIO", TWO_SAVES, 5, "0005:0002", "new"),
]


def run_row(program, preload, row, scratch):
    operation, fault, keys, want_status, want_line, want_file = row
    for attempt in range(2):  # again only if the date changed during the run
        old, new, today = pty_run.old_and_new_record()
        work = tempfile.mkdtemp(dir=scratch)
        log = os.path.join(work, pty_run.LOG_NAME)
        with open(log, "wb") as f:
            f.write(old)
        env = {"LD_PRELOAD": preload, "BUSYPLOT_FAULT": fault,
               "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
        run = pty_run.start(program, work, env)
        run.settle()
        for key in keys:
            if run.exited():
                break
            run.send(key)
            run.settle()
        status = run.finish()
        with open(log, "rb") as f:
            now = f.read()
        shutil.rmtree(work, ignore_errors=True)
        if pty_run.today_text() == today:
            break

    problems = []
    if status != want_status:
        problems.append("exit status %s, expected %d" % (status, want_status))
    text = run.text()
    if want_line == WINDOW:
        if "TIMELOG.BBS not found!" not in text:
            problems.append("no missing-log window")
    elif want_line:
        line = "Runtime error %03d at %s." % (want_status, want_line)
        if line not in text:
            at = text.find("Runtime error")
            problems.append("no line %r (found %r)" % (line, text[at:at + 31] if at >= 0 else None))
    if want_line in (None, WINDOW) and "Runtime error" in text:
        problems.append("a Runtime error line where none belongs")
    if not run.modes_restored():
        problems.append("terminal modes not restored")
    if not run.restored_at_end():
        problems.append("cursor or auto-wrap not restored by the last bytes")
    held = "old" if now == old else "new" if now == new else "other (%d bytes: %s)" % (
        len(now), now.hex())
    if held != want_file:
        problems.append("TIMELOG.BBS holds %s, expected %s" % (held, want_file))
    return problems, status, held


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--preload", required=True)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    preload = os.path.abspath(args.preload)

    scratch = tempfile.mkdtemp(prefix="busyplot-faults-")
    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            results = list(pool.map(lambda r: run_row(program, preload, r, scratch), ROWS))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    print("| operation | failure | keys | exit | line | file | result |")
    print("|---|---|---|---|---|---|---|")
    failed = 0
    for row, (problems, status, held) in zip(ROWS, results):
        operation, fault, keys, want_status, want_line, want_file = row
        line = ("missing-log window" if want_line == WINDOW else
                "Runtime error %03d at %s." % (want_status, want_line) if want_line else "none")
        print("| %s | %s | %s | %s | %s | %s | %s |" % (
            operation, fault or "none", KEYS_NAMED[id(keys)], status, line, held,
            "ok" if not problems else "FAIL: " + "; ".join(problems)))
        failed += bool(problems)
    print("%d runs, %d failed" % (len(ROWS), failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

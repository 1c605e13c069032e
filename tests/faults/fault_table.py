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
import re
import resource
import shutil
import stat
import sys
import tempfile

import pty_run
from pty_run import EDIT, ENTER, F2, F10

SAVE_BY_F2 = EDIT + [F2, ENTER, F10]
SAVE_AT_EXIT = EDIT + [F10, b"Y", ENTER]
TWO_SAVES = EDIT + [F2, ENTER, F2, ENTER, F10]
KEYS_NAMED = {id(SAVE_BY_F2): "edit, F2", id(SAVE_AT_EXIT): "edit, F10, Y",
              id(TWO_SAVES): "edit, F2, F2"}

WINDOW = "window"  # the missing-log window instead of a line
HOUR_5 = 9 + 2 * 5  # the offset of hour 5 in the record


def rewrite_to_ten_bytes(log, old):
    """Another program leaves 10 bytes in the log while the graph shows."""
    with open(log, "wb") as f:
        f.write(bytes(range(0xA0, 0xAA)))


def lengthen_log(log, old):
    with open(log, "ab") as f:
        f.write(b"\x55" * 29)


def remove_log(log, old):
    os.unlink(log)


def board_adds_300_to_hour_5(log, old):
    """The board adds a call's minutes to an hour the run does not edit."""
    with open(log, "r+b") as f:
        f.seek(HOUR_5)
        f.write((pty_run.HOURS[5] + 300).to_bytes(2, "little"))


def swap_in_fifo(log, old):
    os.unlink(log)
    os.mkfifo(log)


def swap_in_link(log, old):
    """TIMELOG.BBS becomes a link to another file of the board."""
    target = os.path.join(os.path.dirname(log), "OTHER.BBS")
    with open(target, "wb") as f:
        f.write(b"o" * 14000)
    os.unlink(log)
    os.symlink("OTHER.BBS", log)


def fifo_at_start(log, old):
    os.mkfifo(log)


def write_old(name):
    """A start that writes the old record under `name` beside the log."""
    def start(log, old):
        with open(os.path.join(os.path.dirname(log), name), "wb") as f:
            f.write(old)
    start.__name__ = "write_old_" + name
    return start


def two_names_in_lower_and_mixed_case(log, old):
    write_old("timelog.bbs")(log, old)
    write_old("TimeLog.Bbs")(log, old)


def exact_name_and_lower_case(log, old):
    write_old("TIMELOG.BBS")(log, old)
    write_old("timelog.bbs")(log, old)


def link_to_dev_zero_at_start(log, old):
    os.symlink("/dev/zero", log)


def new_with_board_hour_5(new):
    return new[:HOUR_5] + (pty_run.HOURS[5] + 300).to_bytes(2, "little") + new[HOUR_5 + 2:]


# Each row: a name of its own, BUSYPLOT_FAULT, the keys, the exit status,
# the location of the line (or WINDOW, or None), and what TIMELOG.BBS holds
# afterwards: "old" (what it held as the save began), "new" (the record of
# the run), "gone", None (not looked at: no regular file), or a function of
# the new record. Optional: `start`, which makes the log (given its path
# and the old record) something else than the old record at TIMELOG.BBS;
# `meanwhile`, what another program does to the log after start-up;
# `file_size_limit`, the bytes the run may write to a file from then on;
# `log_name`, the name whose content `held` describes (the others of the
# log's names in any case must be gone or hold the old record); `says`,
# a line the terminal shows (standard error goes there too).
def row(name, fault, keys, status, line, held, start=None, meanwhile=None, file_size_limit=None,
        log_name=pty_run.LOG_NAME, says=None):
    return dict(name=name, fault=fault, keys=keys, status=status, line=line, held=held,
                start=start, meanwhile=meanwhile, file_size_limit=file_size_limit,
                log_name=log_name, says=says)


ROWS = [
    row("nothing fails, F2", "", SAVE_BY_F2, 0, None, "new"),
    row("nothing fails, save at the exit question", "", SAVE_AT_EXIT, 0, None, "new"),
    row("open at start-up, EACCES", "open:1:EACCES", SAVE_BY_F2, 1, WINDOW, "old"),
    row("open at start-up, EIO", "open:1:EIO", SAVE_BY_F2, 1, WINDOW, "old"),
    row("open at start-up, EMFILE", "open:1:EMFILE", SAVE_BY_F2, 1, WINDOW, "old",
        says="busyplot: TIMELOG.BBS: Too many open files"),
    row("open at start-up, ENFILE", "open:1:ENFILE", SAVE_BY_F2, 1, WINDOW, "old",
        says="busyplot: TIMELOG.BBS: Too many open files in system"),
    row("read at start-up, EIO", "read:1:EIO", SAVE_BY_F2, 5, "0001:0000", "old"),
    row("read at start-up, short", "read:1:short", SAVE_BY_F2, 0, None, "new"),
    row("read at start-up, end of file", "read:1:eof", SAVE_BY_F2, 100, "0001:0000", "old"),
    row("close after the read, EIO", "close:1:EIO", SAVE_BY_F2, 5, "0002:0000", "old"),
    row("close after the read, EINTR", "close:1:EINTR", SAVE_BY_F2, 0, None, "new"),
    row("open for the save, EACCES", "open:2:EACCES", SAVE_BY_F2, 13, "0003:0001", "old"),
    row("open for the save, EIO", "open:2:EIO", SAVE_BY_F2, 5, "0003:0001", "old"),
    row("read-back in the save, EIO", "read:2:EIO", SAVE_BY_F2, 5, "0008:0001", "old"),
    row("read-back in the save, short", "read:2:short", SAVE_BY_F2, 0, None, "new"),
    row("read-back in the save, end of file", "read:2:eof", SAVE_BY_F2, 0, None, "new"),
    row("truncate of a longer log, EIO", "ftruncate:1:EIO", SAVE_BY_F2, 5, "0005:0001", "old",
        meanwhile=lengthen_log),
    row("truncate of a longer log, EROFS", "ftruncate:1:EROFS", SAVE_BY_F2, 30, "0005:0001", "old",
        meanwhile=lengthen_log),
    row("a longer log is cut to the record", "", SAVE_BY_F2, 0, None, "new",
        meanwhile=lengthen_log),
    row("write, ENOSPC", "write:1:ENOSPC", SAVE_BY_F2, 101, "0004:0001", "old"),
    row("write, EDQUOT", "write:1:EDQUOT", SAVE_BY_F2, 101, "0004:0001", "old"),
    row("write, EIO", "write:1:EIO", SAVE_BY_F2, 5, "0004:0001", "old"),
    row("write, short", "write:1:short", SAVE_BY_F2, 0, None, "new"),
    row("write, disk full part way", "write:1:full", SAVE_BY_F2, 101, "0004:0001", "old"),
    row("write, 10 bytes then EIO", "write:1:10+EIO", SAVE_BY_F2, 5, "0004:0001", "old"),
    row("write, 10 bytes then EDQUOT", "write:1:10+EDQUOT", SAVE_BY_F2, 101, "0004:0001", "old"),
    row("write, file-size limit of 40 bytes", "", SAVE_BY_F2, 27, "0004:0001", "old",
        file_size_limit=40),
    row("write, file-size limit of 0 bytes", "", SAVE_BY_F2, 27, "0004:0001", "old",
        file_size_limit=0),
    row("write, disk full part way over a log rewritten to 10 bytes", "write:1:full",
        SAVE_BY_F2, 101, "0004:0001", "old", meanwhile=rewrite_to_ten_bytes),
    row("fsync, EIO", "fsync:1:EIO", SAVE_BY_F2, 5, "0006:0001", "new"),
    row("fsync, ENOSPC", "fsync:1:ENOSPC", SAVE_BY_F2, 28, "0006:0001", "new"),
    row("close after the save, EIO", "close:2:EIO", SAVE_BY_F2, 5, "0007:0001", "new"),
    row("close after the save, EDQUOT", "close:2:EDQUOT", SAVE_BY_F2, 122, "0007:0001", "new"),
    row("close after the save, EINTR", "close:2:EINTR", SAVE_BY_F2, 0, None, "new"),
    row("write, save at the exit question", "write:1:ENOSPC", SAVE_AT_EXIT, 101, "0004:0001", "old"),
    row("fsync, save at the exit question", "fsync:1:EIO", SAVE_AT_EXIT, 5, "0006:0001", "new"),
    row("write of the second save", "write:2:ENOSPC", TWO_SAVES, 101, "0004:0002", "new"),
    row("flush of the second save", "fsync:2:EIO", TWO_SAVES, 5, "0006:0002", "new"),
    row("log removed meanwhile, made anew", "", SAVE_BY_F2, 0, None, "new",
        meanwhile=remove_log),
    row("log removed meanwhile, the new one cannot be filled", "write:1:ENOSPC", SAVE_BY_F2,
        101, "0004:0001", "gone", meanwhile=remove_log),
    row("log removed meanwhile, the new one cannot be made", "tmpfile:1:EACCES", SAVE_BY_F2,
        13, "0003:0001", "gone", meanwhile=remove_log),
    row("log removed meanwhile, made anew without a file with no name", "tmpfile:1:EOPNOTSUPP",
        SAVE_BY_F2, 0, None, "new", meanwhile=remove_log),
    row("log removed meanwhile, the new one cannot be named", "link:1:EIO", SAVE_BY_F2,
        5, "000A:0001", "gone", meanwhile=remove_log),
    row("log removed meanwhile, the new one flushed, EIO", "fsync:1:EIO", SAVE_BY_F2,
        5, "0006:0001", "gone", meanwhile=remove_log),
    row("log removed meanwhile, file-size limit of 40 bytes", "", SAVE_BY_F2, 27, "0004:0001",
        "gone", meanwhile=remove_log, file_size_limit=40),
    row("no locks on the file system, the save goes on without", "lock:1:ENOLCK", SAVE_BY_F2, 0,
        None, "new"),
    row("the lock busy at first, waited for and taken", "lock:1:EAGAIN", SAVE_BY_F2, 0, None,
        "new"),
    row("the log as timelog.bbs", "", SAVE_BY_F2, 0, None, "new",
        start=write_old("timelog.bbs"), log_name="timelog.bbs"),
    row("the log as timelog.bbs, removed meanwhile, made anew so", "", SAVE_BY_F2, 0, None, "new",
        start=write_old("timelog.bbs"), log_name="timelog.bbs", meanwhile=remove_log),
    row("two names in other cases: none is the log", "", SAVE_BY_F2, 1, WINDOW, "old",
        start=two_names_in_lower_and_mixed_case, log_name="timelog.bbs"),
    row("the exact name and another case: the exact one is the log", "", SAVE_BY_F2, 0, None,
        "new", start=exact_name_and_lower_case),
    row("the board adds minutes meanwhile", "", SAVE_BY_F2, 0, None, new_with_board_hour_5,
        meanwhile=board_adds_300_to_hour_5),
    row("a FIFO at start-up", "", SAVE_BY_F2, 1, WINDOW, None, start=fifo_at_start),
    row("a link to /dev/zero at start-up", "", SAVE_BY_F2, 1, WINDOW, None,
        start=link_to_dev_zero_at_start),
    row("a FIFO swapped in meanwhile", "", SAVE_BY_F2, 6, "0003:0001", None,
        meanwhile=swap_in_fifo),
    row("a link swapped in meanwhile", "", SAVE_BY_F2, 40, "0003:0001", "untouched link",
        meanwhile=swap_in_link),
]


def written_text(run):
    """Everything the program wrote to the terminal, as text."""
    return bytes(run.data).decode("utf-8", "replace")


def run_row(program, preload, row, scratch):
    for attempt in range(2):  # again only if the date changed during the run
        old, new, today = pty_run.old_and_new_record()
        work = tempfile.mkdtemp(dir=scratch)
        log = os.path.join(work, row["log_name"])
        if row["start"]:
            row["start"](os.path.join(work, pty_run.LOG_NAME), old)
        else:
            with open(log, "wb") as f:
                f.write(old)
        env = {"LD_PRELOAD": preload, "BUSYPLOT_FAULT": row["fault"],
               "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
        run = pty_run.start(program, work, env)
        run.settle()
        if row["file_size_limit"] is not None and not run.exited():
            resource.prlimit(run.pid, resource.RLIMIT_FSIZE, (row["file_size_limit"],) * 2)
        before_save = old
        if row["meanwhile"] and not run.exited():
            row["meanwhile"](log, old)
            if os.path.isfile(log) and not os.path.islink(log):
                with open(log, "rb") as f:
                    before_save = f.read()
        for key in row["keys"]:
            if run.exited():
                break
            run.send(key)
            run.settle()
        status = run.finish()
        now = None
        if os.path.lexists(log) and stat.S_ISREG(os.lstat(log).st_mode):
            with open(log, "rb") as f:
                now = f.read()
        other = os.path.join(work, "OTHER.BBS")
        link_untouched = False
        if os.path.islink(log) and os.path.isfile(other):
            with open(other, "rb") as f:
                link_untouched = f.read() == b"o" * 14000
        gone = not os.path.lexists(log)
        # Nothing else of the log's: no hidden name left, no other name in
        # another case made or changed.
        leftovers = []
        for entry in sorted(os.listdir(work)):
            path = os.path.join(work, entry)
            if entry.startswith("." + pty_run.LOG_NAME + "."):
                leftovers.append(entry + " left")
            elif (entry.upper() == pty_run.LOG_NAME and entry != row["log_name"] and
                  (os.path.islink(path) or open(path, "rb").read() != old)):
                leftovers.append(entry + " made or changed")
        shutil.rmtree(work, ignore_errors=True)
        if pty_run.today_text() == today:
            break

    problems = []
    want_status, want_line, want_file = row["status"], row["line"], row["held"]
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
    if row["says"] and not re.search(re.escape(row["says"]) + r"\r?\n", written_text(run)):
        problems.append("no %r on the terminal" % row["says"])
    problems.extend(leftovers)
    if not run.modes_restored():
        problems.append("terminal modes not restored")
    if row["says"]:
        # The line goes out after the terminal is given back: the restore
        # is what comes before it.
        at = bytes(run.data).rfind(row["says"].encode())
        if at >= 0:
            run.data = run.data[:at]
    if not run.restored_at_end():
        problems.append("cursor or auto-wrap not restored by the last bytes")
    if want_file is None:
        held = "not looked at"
    elif want_file == "untouched link":
        held = want_file if link_untouched else "a link written through, or no link"
    elif gone:
        held = "gone"
    elif now is None:
        held = "no regular file"
    elif callable(want_file):
        held = "as expected" if now == want_file(new) else "other (%d bytes: %s)" % (
            len(now), now.hex())
        want_file = "as expected"
    else:
        held = "old" if now == before_save else "new" if now == new else "other (%d bytes: %s)" % (
            len(now), now.hex())
    if want_file is not None and held != want_file:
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

    print("| row | failure | keys | exit | line | file | result |")
    print("|---|---|---|---|---|---|---|")
    failed = []
    for r, (problems, status, held) in zip(ROWS, results):
        line = ("missing-log window" if r["line"] == WINDOW else
                "Runtime error %03d at %s." % (r["status"], r["line"]) if r["line"] else "none")
        print("| %s | %s | %s | %s | %s | %s | %s |" % (
            r["name"], r["fault"] or "none", KEYS_NAMED[id(r["keys"])], status, line, held,
            "ok" if not problems else "FAIL: " + "; ".join(problems)))
        if problems:
            failed.append(r["name"])
    print("%d runs, %d failed" % (len(ROWS), len(failed)))
    for name in failed:
        print("FAILED: %s" % name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

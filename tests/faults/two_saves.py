#!/usr/bin/env python3
"""Two copies of the built busyplot save the same TIMELOG.BBS at the same
moment, many times over: one raises the bar of hour 0, the other that of
hour 23, and both press F2 together. Afterwards the log must hold both
edits, every time: each save reads back what is on disk and writes it with
its own change, and the lock makes the second wait for the first.

Half of the trials use a log begun a week ago; the other half one begun
today, which both copies step back a day, so that each finds the other's
LogStart on disk (the same log, stepped back alike).

With --board-every-ms, a board runs beside them while they save: every so
many milliseconds it adds a minute to hour 12, as a board does (the file
opened, its record read, changed and written back whole, closed, with no
lock). The minutes it added that the log lacks afterwards are counted: a
save that reads the log back just before the board writes it, and writes
just after, writes the minute away. That is a figure to measure, not a
failure; an edit of a copy lost is still one."""

import argparse
import concurrent.futures
import datetime
import os
import random
import shutil
import sys
import tempfile
import threading
import time

import pty_run
from pty_run import ENTER, ESC, F2, F3, F10, LEFT, UP

HOURS = [6] + list(range(1, 23)) + [9]
RAISE_HOUR_0 = [F3, UP, ESC]
RAISE_HOUR_23 = [F3, LEFT, UP, ESC]
HOUR_OFFSET = 9


def hour(record, h):
    return int.from_bytes(record[HOUR_OFFSET + 2 * h:HOUR_OFFSET + 2 * h + 2], "little")


BOARD_HOUR = 12


class Board(threading.Thread):
    """A board adding a minute to BOARD_HOUR every `every_ms`, until stopped."""

    def __init__(self, log, every_ms):
        super().__init__(daemon=True)
        self.log, self.every = log, every_ms / 1000.0
        self.added = 0
        self.halt = threading.Event()

    def run(self):
        at = HOUR_OFFSET + 2 * BOARD_HOUR
        while not self.halt.wait(self.every):
            fd = os.open(self.log, os.O_RDWR)
            try:
                record = bytearray(os.pread(fd, 71, 0))
                if len(record) == 71:
                    minutes = int.from_bytes(record[at:at + 2], "little") + 1
                    record[at:at + 2] = minutes.to_bytes(2, "little")
                    os.pwrite(fd, bytes(record), 0)
                    self.added += 1
            finally:
                os.close(fd)

    def stop(self):
        self.halt.set()
        self.join()


def one_trial(program, scratch, seed, board_every_ms=None):
    rng = random.Random(seed)
    begun_today = rng.random() < 0.5
    today = datetime.date.today()
    start = today if begun_today else today - datetime.timedelta(days=7)
    old = pty_run.record(start.strftime("%m-%d-%y"), HOURS, pty_run.TAIL)
    work = tempfile.mkdtemp(dir=scratch)
    log = os.path.join(work, pty_run.LOG_NAME)
    with open(log, "wb") as f:
        f.write(old)
    runs = [pty_run.start(program, work), pty_run.start(program, work)]
    try:
        for run, keys in zip(runs, (RAISE_HOUR_0, RAISE_HOUR_23)):
            run.settle(quiet=0.1)
            for key in keys:
                run.send(key)
                run.settle(quiet=0.05)
        board = Board(log, board_every_ms) if board_every_ms else None
        if board:
            board.start()
        # F2 to both at once, in either order.
        order = runs if rng.random() < 0.5 else runs[::-1]
        for run in order:
            run.send(F2)
        for run in runs:
            run.read_until(lambda data: b"Press ANY key" in data, "the end of the save")
        if board:
            board.stop()
        for run in runs:
            run.send(ENTER)
            run.settle(quiet=0.05)
            run.send(F10)
        statuses = [run.finish() for run in runs]
    finally:
        for run in runs:
            if not run.exited():
                run.kill()
                run.finish()
    with open(log, "rb") as f:
        now = f.read()
    shutil.rmtree(work, ignore_errors=True)
    if datetime.date.today() != today:
        return "skipped", "the date changed", seed
    if statuses != [0, 0]:
        return "error", "exit statuses %s" % statuses, seed
    raised = [hour(now, 0) > hour(old, 0), hour(now, 23) > hour(old, 23)]
    board_hours = {BOARD_HOUR} if board_every_ms else set()
    others_kept = all(hour(now, h) == hour(old, h) for h in range(1, 23) if h not in board_hours)
    kind = "begun today" if begun_today else "begun a week ago"
    if board_every_ms:
        kind = (board.added, board.added - (hour(now, BOARD_HOUR) - hour(old, BOARD_HOUR)))
    if raised == [True, True] and others_kept:
        return "both", kind, seed
    return "lost", "%s: hour 0 %s, hour 23 %s, the other hours %s" % (
        kind, "raised" if raised[0] else "lost", "raised" if raised[1] else "lost",
        "kept" if others_kept else "changed"), seed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--trials", type=int, default=40)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--board-every-ms", type=float, default=None)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    print("seed %d" % seed, flush=True)
    scratch = tempfile.mkdtemp(prefix="busyplot-two-saves-")
    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            results = list(pool.map(
                lambda i: one_trial(program, scratch, seed + i, args.board_every_ms),
                range(args.trials)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    counts = {}
    for outcome, detail, _ in results:
        counts[outcome] = counts.get(outcome, 0) + 1
    for outcome, detail, trial_seed in results:
        if outcome in ("lost", "error"):
            print("trial of seed %d: %s: %s" % (trial_seed, outcome, detail))
    print("%d trials of two saves at once: %d kept both edits, %d lost one, %d failed to run, "
          "%d skipped" % (len(results), counts.get("both", 0), counts.get("lost", 0),
                          counts.get("error", 0), counts.get("skipped", 0)))
    if args.board_every_ms:
        board = [detail for outcome, detail, _ in results if outcome == "both"]
        added = sum(a for a, _ in board)
        lost = sum(lost for _, lost in board)
        print("the board added %d minutes in %d trials; %d of them lost, in %d trials" % (
            added, len(board), lost, sum(1 for _, lost in board if lost)))
    return 1 if counts.get("lost", 0) or counts.get("error", 0) else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Two copies of the built busyplot save one TIMELOG.BBS while something
keeps one of them, or the log's lock, from going on: both edits must be
kept, every time, and each copy must end with status 0.

- stalled terminal: copy A's terminal stops taking output during its save
  (its pty is filled from outside and not read, as a frozen ssh session
  leaves it), just after the bar's first stage is drawn; copy B saves
  meanwhile; then A's terminal is read again and A ends its save.
- stopped copy: copy A is stopped (SIGSTOP) while its save flushes the
  log, holding the lock; copy B saves meanwhile and must wait, its window
  saying so, until A is continued.
- third holder: another process holds the log's lock (a record lock, as
  lockf takes) for a few seconds; both copies press F2 meanwhile, and
  neither may save before it is given back.

So that the moment falls inside the save, A's read-back takes 100 ms more
when its terminal stalls (the preload library's `read:2:delay`), and its
flush a second more when it is stopped (`fsync:1:slow`)."""

import argparse
import concurrent.futures
import datetime
import fcntl
import os
import random
import shutil
import signal
import sys
import tempfile
import time

import pty_run
from pty_run import ENTER, ESC, F2, F3, F10, LEFT, UP
from signal_during_slow_save import fill_terminal

HOURS = [6] + list(range(1, 23)) + [9]
RAISE_HOUR_0 = [F3, UP, ESC]
RAISE_HOUR_23 = [F3, LEFT, UP, ESC]
HOUR_OFFSET = 9
SHADE = "\u2591"  # a cell of the bar that a stage has passed
WAITING = "Waiting for other copy"
PRESS = "Press ANY key"
# How long A stays stalled or stopped, and the third holder holds the lock.
HOLD_S = 3.0
SCENARIOS = ("stalled terminal", "stopped copy", "third holder")


def hour(record, h):
    return int.from_bytes(record[HOUR_OFFSET + 2 * h:HOUR_OFFSET + 2 * h + 2], "little")


def text_since(run, offset):
    return bytes(run.data[offset:]).decode("utf-8", "replace")


def pump_for(runs, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for run in runs:
            run.pump(0.01)


# The system calls a sleep is made of on x86-64 and arm64: nanosleep and
# clock_nanosleep.
SLEEPS = {"x86_64": ("35", "230"), "aarch64": ("101", "115")}


def wait_until_asleep(pid, timeout=10):
    """Waits until the process sleeps in a slow flush (the preload
    library's second, its one nanosleep)."""
    sleeps = SLEEPS.get(os.uname().machine, ("35", "230"))
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with open("/proc/%d/syscall" % pid) as f:
            if f.read().split(" ", 1)[0] in sleeps:
                return
        time.sleep(0.005)
    raise AssertionError("no slow flush began")


def start_copies(program, work, env_a):
    runs = [pty_run.start(program, work, env_a), pty_run.start(program, work)]
    for run, keys in zip(runs, (RAISE_HOUR_0, RAISE_HOUR_23)):
        run.settle(quiet=0.1)
        for key in keys:
            run.send(key)
            run.settle(quiet=0.05)
    return runs


def stalled_or_stopped(program, work, preload, stopped):
    """The problems of one trial in which A stalls; [] when none."""
    env = {"LD_PRELOAD": preload, "BUSYPLOT_FAULT": "fsync:1:slow" if stopped else "read:2:delay",
           "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
    a, b = runs = start_copies(program, work, env)
    problems = []
    try:
        at = len(a.data)
        a.send(F2)
        if stopped:
            wait_until_asleep(a.pid)
            os.kill(a.pid, signal.SIGSTOP)
        else:
            a.read_until(lambda _: SHADE in text_since(a, at), "the first stage", timeout=10)
            fill_terminal(a)
        b_at = len(b.data)
        b.send(F2)
        # A is held: B goes on, or (A stopped inside its save) waits and says so.
        pump_for([b], HOLD_S)
        b_text = text_since(b, b_at)
        if stopped and PRESS in b_text:
            problems.append("B saved while A held the lock")
        if not stopped and PRESS not in b_text:
            problems.append("B did not save while A's terminal was stalled")
        if stopped and WAITING not in b_text:
            problems.append("B's window did not say it waits")
        if stopped:
            os.kill(a.pid, signal.SIGCONT)
        for run in runs:  # reading A's terminal again lets it go on
            run.read_until(lambda _, r=run, o=(at if run is a else b_at): PRESS in text_since(r, o),
                           "the end of the save", timeout=20)
        for run in runs:
            run.send(ENTER)
            run.settle(quiet=0.05)
            run.send(F10)
        statuses = [run.finish() for run in runs]
    finally:
        for run in runs:
            if not run.exited():
                try:
                    os.kill(run.pid, signal.SIGCONT)
                except ProcessLookupError:
                    pass
                run.kill()
                run.finish()
    if statuses != [0, 0]:
        problems.append("exit statuses %s" % statuses)
    return problems


def third_holder(program, work, rng):
    """The problems of one trial with a third lock holder; [] when none."""
    runs = start_copies(program, work, None)
    log = os.path.join(work, pty_run.LOG_NAME)
    problems = []
    holder = os.open(log, os.O_RDWR)
    try:
        fcntl.lockf(holder, fcntl.LOCK_EX)
        offsets = [len(run.data) for run in runs]
        for run in (runs if rng.random() < 0.5 else runs[::-1]):
            run.send(F2)
        pump_for(runs, HOLD_S)
        for run, at, name in zip(runs, offsets, "AB"):
            if PRESS in text_since(run, at):
                problems.append("%s saved while the third held the lock" % name)
            if WAITING not in text_since(run, at):
                problems.append("%s's window did not say it waits" % name)
        fcntl.lockf(holder, fcntl.LOCK_UN)
        for run, at in zip(runs, offsets):
            run.read_until(lambda _, r=run, o=at: PRESS in text_since(r, o), "the end of the save")
        for run in runs:
            run.send(ENTER)
            run.settle(quiet=0.05)
            run.send(F10)
        statuses = [run.finish() for run in runs]
    finally:
        os.close(holder)
        for run in runs:
            if not run.exited():
                run.kill()
                run.finish()
    if statuses != [0, 0]:
        problems.append("exit statuses %s" % statuses)
    return problems


def one_trial(program, preload, scenario, scratch, seed):
    rng = random.Random(seed)
    today = datetime.date.today()
    old = pty_run.record((today - datetime.timedelta(days=7)).strftime("%m-%d-%y"), HOURS,
                         pty_run.TAIL)
    work = tempfile.mkdtemp(dir=scratch)
    log = os.path.join(work, pty_run.LOG_NAME)
    with open(log, "wb") as f:
        f.write(old)
    try:
        if scenario == "third holder":
            problems = third_holder(program, work, rng)
        else:
            problems = stalled_or_stopped(program, work, preload, scenario == "stopped copy")
    except AssertionError as e:
        problems = [str(e).splitlines()[0]]
    with open(log, "rb") as f:
        now = f.read()
    shutil.rmtree(work, ignore_errors=True)
    if datetime.date.today() != today:
        return "skipped", ["the date changed"], seed
    kept = [hour(now, 0) > hour(old, 0), hour(now, 23) > hour(old, 23)]
    if kept != [True, True]:
        problems.append("hour 0 %s, hour 23 %s" % tuple("kept" if k else "lost" for k in kept))
    if not all(hour(now, h) == hour(old, h) for h in range(1, 23)):
        problems.append("another hour changed")
    return ("both" if not problems else "lost" if kept != [True, True] else "error"), problems, seed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--preload", required=True)
    parser.add_argument("--trials", type=int, default=4, help="of each scenario")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    preload = os.path.abspath(args.preload)
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    print("seed %d" % seed, flush=True)
    trials = [(scenario, seed + i) for scenario in SCENARIOS for i in range(args.trials)]
    scratch = tempfile.mkdtemp(prefix="busyplot-waiting-saves-")
    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            results = list(pool.map(
                lambda t: one_trial(program, preload, t[0], scratch, t[1]), trials))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    failed = 0
    for scenario in SCENARIOS:
        outcomes = [r for (s, _), r in zip(trials, results) if s == scenario]
        both = sum(1 for outcome, _, _ in outcomes if outcome == "both")
        lost = sum(1 for outcome, _, _ in outcomes if outcome == "lost")
        print("%s: %d trials, %d kept both edits, %d lost one, %d other problems" % (
            scenario, len(outcomes), both, lost,
            sum(1 for outcome, _, _ in outcomes if outcome == "error")))
        for outcome, problems, trial_seed in outcomes:
            if outcome in ("lost", "error"):
                failed += 1
                print("  trial of seed %d: %s" % (trial_seed, "; ".join(problems)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

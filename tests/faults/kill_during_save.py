#!/usr/bin/env python3
"""Kills the built busyplot with SIGKILL at a random moment of a save, many
times over, and checks that TIMELOG.BBS then holds exactly its old bytes or
exactly the new record, every time; where the save makes the log anew (it
was removed after start-up), exactly the new record or nothing.

Each run edits a bar and starts a save, by F2 or by Y at the exit question,
and is killed between 0 and 250 ms after that key was sent: the save waits
100 ms, writes, and sounds a tone of 100 ms before "Press ANY key". In the
runs that make the log anew the first write on it takes 100 ms more (the
preload library's delay, as on a slow disk), so that many kills land
between making the file and writing the record."""

import argparse
import concurrent.futures
import os
import random
import shutil
import signal
import sys
import tempfile
import time

import pty_run
from pty_run import EDIT, F2, F10

LEAVE_EDIT = F10  # a whole sequence, so that every key can go at once
KILL_WINDOW_S = 0.25


def one_run(program, preload, scratch, seed):
    rng = random.Random(seed)
    by_f2 = rng.random() < 0.5
    made_anew = rng.random() < 0.5
    delay = rng.uniform(0.0, KILL_WINDOW_S)
    old, new, today = pty_run.old_and_new_record()
    work = tempfile.mkdtemp(dir=scratch)
    log = os.path.join(work, pty_run.LOG_NAME)
    with open(log, "wb") as f:
        f.write(old)
    env = None
    if made_anew:
        env = {"LD_PRELOAD": preload, "BUSYPLOT_FAULT": "write:1:delay",
               "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
    run = pty_run.start(program, work, env)
    run.settle(quiet=0.1)
    if run.exited():
        run.finish()
        shutil.rmtree(work, ignore_errors=True)
        return "error", "ended before the keys", seed
    if made_anew:
        os.unlink(log)
    keys = b"".join(EDIT[:-1]) + LEAVE_EDIT
    keys += F2 if by_f2 else F10 + b"Y"
    run.send(keys)
    deadline = time.monotonic() + delay
    while time.monotonic() < deadline:
        run.pump(max(0.0, deadline - time.monotonic()))
    run.kill()
    status = run.finish()
    now = None
    if os.path.exists(log):
        with open(log, "rb") as f:
            now = f.read()
    shutil.rmtree(work, ignore_errors=True)
    text = run.text()
    phase = ("after the tone" if "Press ANY key" in text else
             "in the save window" if "Now saving TIMELOG.BBS" in text else
             "before the save window")
    phase = ("new log " if made_anew else "") + phase
    if today != pty_run.today_text():
        return "skipped", "the date changed", seed
    if status != 128 + signal.SIGKILL:
        return "error", "exit status %s, not killed" % status, seed
    if now == new:
        return "new", phase, seed
    if (now is None) if made_anew else (now == old):
        return "old", phase, seed
    if now is None:
        return "other", "%s: no log" % phase, seed
    return "other", "%s: %d bytes %s" % (phase, len(now), now.hex()), seed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--preload", required=True)
    parser.add_argument("--runs", type=int, default=1000)
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    preload = os.path.abspath(args.preload)
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    print("seed %d" % seed, flush=True)

    base = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    scratch = tempfile.mkdtemp(prefix="busyplot-kill-", dir=base)
    started = time.monotonic()
    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            results = list(pool.map(lambda i: one_run(program, preload, scratch, seed + i),
                                    range(args.runs)))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    counts = {}
    phases = {}
    for outcome, detail, _ in results:
        counts[outcome] = counts.get(outcome, 0) + 1
        if outcome in ("old", "new"):
            phases[(detail, outcome)] = phases.get((detail, outcome), 0) + 1
    for log in ("", "new log "):
        for phase in ("before the save window", "in the save window", "after the tone"):
            print("killed %-30s: %4d %s, %4d new" % (
                log + phase, phases.get((log + phase, "old"), 0), "none" if log else " old",
                phases.get((log + phase, "new"), 0)))
    bad = [r for r in results if r[0] in ("other", "error")]
    for outcome, detail, run_seed in bad[:20]:
        print("run of seed %d: %s: %s" % (run_seed, outcome, detail))
    print("%d runs in %.0f s: %d old (or none), %d new, %d neither, %d failed to run, %d skipped" % (
        len(results), time.monotonic() - started, counts.get("old", 0), counts.get("new", 0),
        counts.get("other", 0), counts.get("error", 0), counts.get("skipped", 0)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

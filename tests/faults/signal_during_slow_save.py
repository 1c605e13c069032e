#!/usr/bin/env python3
"""SIGTERM, SIGHUP or SIGINT sent while a save waits on a slow disk (an
fsync that takes a second), to a program whose terminal has meanwhile
stopped reading: the run must end by itself, with its exit status, once
the flush is done, and TIMELOG.BBS must hold its old bytes or a whole
record. The terminal is read only after the program has ended."""

import argparse
import errno
import os
import shutil
import signal
import sys
import tempfile
import time

import pty_run
from pty_run import F2

# The save waits 100 ms before it writes; the flush then takes a second.
INTO_THE_FLUSH_S = 0.4
# From the signal: the rest of the flush, and a second at most for the
# terminal to take the last bytes.
END_WITHIN_S = 4.0

ENDINGS = ((signal.SIGTERM, 128 + signal.SIGTERM), (signal.SIGHUP, 128 + signal.SIGHUP),
           (signal.SIGINT, 255))


def fill_terminal(run):
    """Fills the pty's output from outside, as a terminal that stopped
    reading leaves it."""
    out = os.open(os.ttyname(run.slave), os.O_WRONLY | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        size = 4096
        while size:
            try:
                os.write(out, b"x" * size)
            except OSError as e:
                if e.errno != errno.EAGAIN:
                    raise
                size //= 2
    finally:
        os.close(out)


def one_run(program, preload, scratch, signum, want_status):
    """The problems of one run, [] when there are none."""
    old, _, _ = pty_run.old_and_new_record()
    work = tempfile.mkdtemp(dir=scratch)
    log = os.path.join(work, pty_run.LOG_NAME)
    with open(log, "wb") as f:
        f.write(old)
    # A sanitizer build's runtime is then not the first library: it is told
    # that this is meant.
    env = {"LD_PRELOAD": preload, "BUSYPLOT_FAULT": "fsync:1:slow",
           "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
    run = pty_run.start(program, work, env=env)
    try:
        run.settle(quiet=0.1)
        run.send(F2)
        run.read_until(lambda _: "Now saving TIMELOG.BBS" in run.text(), "the save window")
        time.sleep(INTO_THE_FLUSH_S)
        fill_terminal(run)
        os.kill(run.pid, signum)
        deadline = time.monotonic() + END_WITHIN_S
        while not run.exited() and time.monotonic() < deadline:
            time.sleep(0.05)
        ended = run.exited()
    finally:
        status = run.finish(timeout=0)
    problems = []
    if not ended:
        problems.append("still waiting for the terminal %.0f s after the signal" % END_WITHIN_S)
    elif status != want_status:
        problems.append("exit status %s, expected %s" % (status, want_status))
    with open(log, "rb") as f:
        now = f.read()
    if now != old and len(now) != len(old):
        problems.append("TIMELOG.BBS holds %d bytes: %s" % (len(now), now.hex()))
    shutil.rmtree(work, ignore_errors=True)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--preload", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    preload = os.path.abspath(args.preload)
    scratch = tempfile.mkdtemp(prefix="busyplot-slow-save-")
    failed = False
    try:
        for signum, status in ENDINGS:
            problems = one_run(program, preload, scratch, signum, status)
            name = signal.Signals(signum).name
            print("%s during a slow flush, terminal not reading: %s" % (
                name, "ok" if not problems else "FAIL: " + "; ".join(problems)))
            failed = failed or bool(problems)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""A save of the built busyplot under every limit on open descriptors, from
none left upwards (the limit set on the running program, as `prlimit
--nofile=N` does): each run must either save, ending with status 0 and the
new record in TIMELOG.BBS, or stop with a "Runtime error" line and the log
as it was before the save (none, where the save makes it anew). An error
reported for a log that was written, or a log written without a word, is
a failure, and so is a hidden name left behind or a terminal not put
back. Under every limit, 0 and 1 too (fewer than the descriptors a wait
for a key watches, which poll then refuses), the program must wait for
keys without spinning: a second of it idle may take no more than a tenth
of a second of processor time."""

import argparse
import concurrent.futures
import os
import re
import resource
import shutil
import sys
import tempfile

import pty_run
from pty_run import EDIT, ENTER, F2, F10

# From none left to enough for every save.
LIMITS = range(0, 17)
IDLE_S = 1.0
IDLE_CPU_S = 0.1
CLOCK_TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """The processor time `pid` has used so far, user and system."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICK


def one_run(program, scratch, limit, anew):
    for attempt in range(2):  # again only if the date changed during the run
        old, new, today = pty_run.old_and_new_record()
        work = tempfile.mkdtemp(dir=scratch)
        log = os.path.join(work, pty_run.LOG_NAME)
        with open(log, "wb") as f:
            f.write(old)
        run = pty_run.start(program, work)
        run.settle()
        if anew:
            os.unlink(log)
        if not run.exited():
            resource.prlimit(run.pid, resource.RLIMIT_NOFILE, (limit, limit))
        idle_cpu = None
        for key in EDIT + [F2, ENTER, F10]:
            if run.exited():
                break
            run.send(key)
            run.settle()
            if idle_cpu is None and not run.exited():  # waiting, under the limit
                before_idle = cpu_seconds(run.pid)
                run.pump(IDLE_S)
                idle_cpu = cpu_seconds(run.pid) - before_idle
        status = run.finish()
        now = None
        if os.path.exists(log):
            with open(log, "rb") as f:
                now = f.read()
        leftovers = [e for e in os.listdir(work) if e != pty_run.LOG_NAME]
        shutil.rmtree(work, ignore_errors=True)
        if pty_run.today_text() == today:
            break
    before = None if anew else old
    text = run.text()
    line = re.search(r"Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.", text)
    problems = []
    if idle_cpu is not None and idle_cpu > IDLE_CPU_S:
        problems.append("%.2f s of processor time in %.0f s of waiting for a key"
                        % (idle_cpu, IDLE_S))
    if status == 0:
        outcome = "saved"
        if now != new:
            problems.append("status 0, and TIMELOG.BBS holds %s" % (
                "nothing" if now is None else "the old record" if now == old else now.hex()))
    else:
        outcome = "error %s" % (line.group(1) if line else "without a line (status %s)" % status)
        if not line or int(line.group(1)) != status:
            problems.append("status %s with %s" % (status, line.group(0) if line else "no line"))
        if now != before:
            problems.append("an error, and TIMELOG.BBS holds %s" % (
                "the new record" if now == new else "nothing" if now is None else now.hex()))
    if leftovers:
        problems.append("left: %s" % ", ".join(leftovers))
    if not run.modes_restored():
        problems.append("terminal modes not restored")
    return outcome, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    cases = [(limit, anew) for anew in (True, False) for limit in LIMITS]
    scratch = tempfile.mkdtemp(prefix="busyplot-descriptors-")
    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            results = list(pool.map(lambda c: one_run(program, scratch, *c), cases))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    failed = 0
    print("| log | descriptors | outcome | result |")
    print("|---|---:|---|---|")
    for (limit, anew), (outcome, problems) in zip(cases, results):
        print("| %s | %d | %s | %s |" % ("made anew" if anew else "existing", limit, outcome,
                                         "ok" if not problems else "FAIL: " + "; ".join(problems)))
        failed += bool(problems)
    saved = sum(1 for outcome, _ in results if outcome == "saved")
    print("%d runs, %d saved, %d stopped with an error, %d failed" % (
        len(results), saved, len(results) - saved, failed))
    if saved == 0:
        print("FAIL: no limit let a save through")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

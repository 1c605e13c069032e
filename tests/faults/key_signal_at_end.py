#!/usr/bin/env python3
"""A Ctrl-C, Ctrl-\\ or Ctrl-Z that reaches the program while it ends, once
the terminal has its own modes (and with them its signal keys) back: the
run must still end with its own exit status, never be killed or stopped by
that key's signal, and leave the terminal's modes as they were. The preload
library's BUSYPLOT_KEY_SIGNAL raises the key's signal right after the
tcsetattr that gives the keys back and at every later moment a byte could
arrive (each sigaction, write and close after it, and the exit itself).
The program runs as a job of a job-control shell on the pty, as a sysop
starts it, so that SIGTSTP's default action would stop it there (in a
process group with no such shell the kernel drops it), and the status is
the shell's report of the job: 128 + n for a job killed, or stopped, by
signal n."""

import argparse
import os
import resource
import shutil
import signal
import sys
import tempfile
import time

import pty_run
from pty_run import F10

CTRL_C = b"\x03"
# The drop file of a standard-input door: its time left (line 19), ANSI
# (line 20) and rows (line 21) are read.
DOOR_SYS = ["x"] * 52
DOOR_SYS[18:21] = ["30", "GR", "25"]

# Each ending: its name, the program's arguments, how it is brought about
# (keys, or a signal from outside), the exit status it must end with.
ENDINGS = (
    ("F10", [], [F10], 0),
    ("Ctrl-C", [], [CTRL_C], 255),
    ("SIGTERM", [], signal.SIGTERM, 143),
    ("door on the pty, F10", ["--door=DOOR.SYS"], [F10], 0),
)
KEY_SIGNALS = (("Ctrl-C", "INT"), ("Ctrl-\\", "QUIT"), ("Ctrl-Z", "TSTP"))
END_WITHIN_S = 5.0
# The shell runs the program as a foreground job of its own (set -m) with
# the preload library, which the shell itself does without; $0 is the
# program.
JOB = 'set -m; LD_PRELOAD="$KEY_TEST_PRELOAD" "$0" "$@"; exit $?'


def job_of(shell_pid):
    """The process id of the shell's job (the program), None until it runs."""
    deadline = time.monotonic() + END_WITHIN_S
    while time.monotonic() < deadline:
        try:
            with open("/proc/%d/task/%d/children" % (shell_pid, shell_pid)) as f:
                children = f.read().split()
        except OSError:
            return None
        if children:
            return int(children[0])
        time.sleep(0.02)
    return None


def one_run(program, preload, scratch, ending, key_signal):
    _, args, how, want_status = ending
    old, _, _ = pty_run.old_and_new_record()
    work = tempfile.mkdtemp(dir=scratch)
    with open(os.path.join(work, pty_run.LOG_NAME), "wb") as f:
        f.write(old)
    with open(os.path.join(work, "DOOR.SYS"), "w", newline="") as f:
        f.write("\r\n".join(DOOR_SYS) + "\r\n")
    env = {"KEY_TEST_PRELOAD": preload, "BUSYPLOT_KEY_SIGNAL": key_signal,
           "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
    run = pty_run.PtyRun(work, date=None, term=None, program="bash", env=env,
                         args=["-c", JOB, program] + args)
    ended = False
    try:
        run.settle(quiet=0.2)
        if isinstance(how, list):
            for key in how:
                run.send(key)
        else:
            os.kill(job_of(run.pid), how)
        deadline = time.monotonic() + END_WITHIN_S
        while not run.exited() and time.monotonic() < deadline:
            run.pump(0.05)
        ended = run.exited()
    finally:
        status = run.finish(timeout=0)
    shutil.rmtree(work, ignore_errors=True)
    problems = []
    if not ended:
        problems.append("did not end within %.0f s" % END_WITHIN_S)
    elif status != want_status:
        by = status - 128 if status > 128 else 0
        name = signal.Signals(by).name if by in signal.valid_signals() else None
        problems.append("exit status %s%s, expected %d"
                        % (status, " (killed or stopped by %s)" % name if name else "", want_status))
    elif not run.modes_restored():
        problems.append("the terminal's modes not given back")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--preload", required=True)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    preload = os.path.abspath(args.preload)
    if not shutil.which("bash"):
        print("skipped: bash, the job-control shell the program runs under, is not installed")
        return 77
    # A run killed by SIGQUIT (the fault this looks for) leaves no core.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    scratch = tempfile.mkdtemp(prefix="busyplot-key-signal-")
    failed = 0
    try:
        for ending in ENDINGS:
            for key, key_signal in KEY_SIGNALS:
                problems = one_run(program, preload, scratch, ending, key_signal)
                print("%s typed at the end of a run ended by %s: %s" % (
                    key, ending[0], "ok" if not problems else "FAIL: " + "; ".join(problems)))
                failed += bool(problems)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Output economy of busyplot on a terminal: for each step of a fixed script
on a sample log, the bytes written to the terminal against the fewest bytes
that could make the same change of the screen; then the time to the first
full frame and the peak memory next to a minimal program that writes one
full screen, and the wake-ups while idle.

    bench/bench.py BUSYPLOT MAKE_SAMPLE_LOG [MINIMAL_SCREEN]
"""

import fcntl
import os
import pty
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

import lower_bound
import vt

FAKE_DATE = "@2026-12-22 12:00:00"

F1, F2, F3, F10 = b"\x1bOP", b"\x1bOQ", b"\x1bOR", b"\x1b[21~"
UP, DOWN, RIGHT, LEFT = b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D"
CURSOR_SHAPE = b"\x1b[0 q"
# What a step must send that is no drawing: terminal modes set, reset, saved
# and restored (auto-wrap, mouse reporting, the meta key; not the cursor's
# visibility, which the bound counts), and queries (DA, DECRQSS). Each one
# sent is in the bound as it is: the drawing's economy is what is measured.
MODES_AND_QUERIES = re.compile(rb"\x1b\[\?(?!25[hl])[0-9;]+[hlsr]|\x1b\[c|\x1bP[^\x1b]*\x1b\\")

# (name, keys, edit key?, the step clears the screen?)
SCRIPT = [
    ("start-up", b"", False, True),
    ("F1", F1, False, False),
    ("key (help)", b" ", False, False),
    ("F2", F2, False, False),
    ("key (save)", b" ", False, False),
    ("F3", F3, True, False),
    ("Right", RIGHT, True, False),
    ("Up", UP, True, False),
    ("Down", DOWN, True, False),
    ("Left", LEFT, True, False),
    ("Esc", b"\x1b", True, False),
    ("F10 (question)", F10, False, False),
    ("N (end)", b"N", False, True),
]


def spawn(argv, cwd, env):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execvpe(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def chunks(fd, quiet, limit=10.0):
    """Yields what comes, write by write, until nothing has come for `quiet`
    seconds (or the program has ended)."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            return
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return
        if not chunk:
            return
        yield chunk


def read_quiet(fd, quiet, limit=10.0):
    """Reads until nothing has come for `quiet` seconds."""
    return b"".join(chunks(fd, quiet, limit))


def env_for(date=True):
    env = dict(os.environ, LC_ALL="C.UTF-8", TERM="xterm-256color")
    if date:
        env["FAKETIME"] = FAKE_DATE
        env["DONT_FAKE_MONOTONIC"] = "1"
        lib = faketime_lib()
        if lib:
            env["LD_PRELOAD"] = lib
    return env


def faketime_lib():
    for p in ("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
              "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1"):
        if os.path.exists(p):
            return p
    return None


def wakeups(pid):
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])


def read_step(fd, term, cleared, quiet):
    """Reads one step's output; returns its bytes and the sum of the bounds
    of each write seen (a step may flush several times: the save window's
    stages, the help window's blinking). A step that clears the screen is
    bounded from a blank screen at its write with the clear."""
    total = bound = 0
    for chunk in chunks(fd, quiet):
        before = term.looks()
        cursor = (term.x, term.y)
        pen = (term.fg, term.bg)
        visible = term.cursor_visible
        shape = term.shape
        term.feed(chunk)
        bound += sum(len(m) for m in MODES_AND_QUERIES.findall(chunk))
        if term.shape != shape:
            bound += len(CURSOR_SHAPE)  # the field's underline, or the own shape back
        clears = cleared and b"\x1b[2J" in chunk
        cleared = cleared and not clears
        bound += lower_bound.lower_bound(
            before, term.looks(), cursor, pen,
            (term.x, term.y, visible, term.cursor_visible), clears)
        total += len(chunk)
    return total, bound


def economy(busyplot, workdir):
    pid, fd = spawn([busyplot], workdir, env_for())
    term = vt.Terminal()
    rows = []
    idle = {}
    for name, keys, edit, cleared in SCRIPT:
        if keys:
            os.write(fd, keys)
        # The help window blinks until a key comes: its step is its first
        # frame; the closing key's step takes what blinked before it.
        n, bound = read_step(fd, term, cleared, 0.05 if name == "F1" else 0.35)
        rows.append((name, n, bound, edit))
        if name == "start-up":
            w0 = wakeups(pid)
            time.sleep(2)
            idle["main loop"] = wakeups(pid) - w0
        if name == "F3":
            w0 = wakeups(pid)
            time.sleep(2)
            idle["edit mode"] = wakeups(pid) - w0
        if name == "F10 (question)":
            w0 = wakeups(pid)
            time.sleep(2)
            idle["exit question"] = wakeups(pid) - w0
    # The help window is the one that wakes: it blinks.
    os.waitpid(pid, 0)
    os.close(fd)
    pid, fd = spawn([busyplot], workdir, env_for())
    read_quiet(fd, 0.35)
    os.write(fd, F1)
    read_quiet(fd, 0.05, 0.2)
    w0 = wakeups(pid)
    time.sleep(2)
    idle["help window (blinks)"] = wakeups(pid) - w0
    os.write(fd, b" " + F10)
    read_quiet(fd, 0.35)
    os.waitpid(pid, 0)
    os.close(fd)
    return rows, idle


def first_frame(argv, workdir, key_to_end):
    """Seconds from the start to the full first frame, and the peak memory."""
    t0 = time.monotonic()
    pid, fd = spawn(argv, workdir, env_for())
    term = vt.Terminal()
    done = None
    for chunk in chunks(fd, 0.3):
        now = time.monotonic()
        term.feed(chunk)
        # The frame is full when its last row is drawn.
        if done is None and term.grid[24][60].ch != " ":
            done = now - t0
    # The program's own high-water mark (a child's rusage would count the
    # forked benchmark before the exec).
    with open(f"/proc/{pid}/status") as f:
        hwm = next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
    os.write(fd, key_to_end)
    read_quiet(fd, 0.2)
    os.waitpid(pid, 0)
    os.close(fd)
    return done, hwm


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    busyplot = os.path.abspath(sys.argv[1])
    make_sample_log = os.path.abspath(sys.argv[2])
    minimal = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
    if not faketime_lib():
        print("faketime is missing", file=sys.stderr)
        return 1
    workdir = tempfile.mkdtemp(prefix="busyplot-bench-")
    try:
        log = os.path.join(workdir, "TIMELOG.BBS")
        subprocess.run([make_sample_log, log, "14"], check=True, env=env_for())
        original = open(log, "rb").read()

        rows, idle = economy(busyplot, workdir)
        print(f"{'step':<18}{'bytes':>8}{'bound':>8}{'ratio':>8}")
        edit_bytes = edit_bound = 0
        for name, n, bound, edit in rows:
            ratio = n / bound if bound else float("nan")
            print(f"{name:<18}{n:>8}{bound:>8}{ratio:>8.2f}")
            if edit:
                edit_bytes += n
                edit_bound += bound
        print(f"{'edit keys':<18}{edit_bytes:>8}{edit_bound:>8}{edit_bytes / edit_bound:>8.2f}")
        print()
        for name, n in idle.items():
            print(f"wake-ups over 2 s idle, {name}: {n}")
        print()

        runs = 7
        times, mems = [], []
        for _ in range(runs):
            open(log, "wb").write(original)
            t, m = first_frame([busyplot], workdir, F10)
            times.append(t)
            mems.append(m)
        print(f"busyplot: first full frame {statistics.median(times) * 1000:.1f} ms, "
              f"peak memory {statistics.median(mems) / 1024:.1f} MiB (median of {runs})")
        if minimal:
            times, mems = [], []
            for _ in range(runs):
                t, m = first_frame([minimal], workdir, b"q")
                times.append(t)
                mems.append(m)
            print(f"minimal C : first full frame {statistics.median(times) * 1000:.1f} ms, "
                  f"peak memory {statistics.median(mems) / 1024:.1f} MiB (median of {runs})")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

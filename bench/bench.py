#!/usr/bin/env python3
"""Output economy of busyplot on a terminal: for each step of a fixed script
on a sample log, the bytes written to the terminal against the exact fewest
bytes that make the same change of the screen in reading order and down
the columns (bench/exact_bound.h says how), the better of the two, and a
floor (the changed glyphs alone); then Right held in edit mode on a slow
link (under strace, which shows where each frame begins); the time
to the first full frame and the peak memory next to a minimal program that
writes one full screen, and the wake-ups while idle; with --follow, the time
from a write of the log to the frame that shows it; and the time a paste of
1 MB of letters takes until the key after it is answered.

    bench/bench.py BUSYPLOT MAKE_SAMPLE_LOG EXACT_BOUND [MINIMAL_SCREEN]

The terminal is the one BUSYPLOT_BENCH_TERM names (xterm-256color when it
is unset): the program runs with that TERM, and the bounds use the
shortcuts of its terminfo entry.
"""

import curses
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

import vt

TERM = os.environ.get("BUSYPLOT_BENCH_TERM") or "xterm-256color"

FAKE_DATE = "@2026-12-22 12:00:00"

F1, F2, F3, F10 = b"\x1bOP", b"\x1bOQ", b"\x1bOR", b"\x1b[21~"
UP, DOWN, RIGHT, LEFT = b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D"
CURSOR_SHAPE = b"\x1b[0 q"
# What a step must send that is no drawing: terminal modes set, reset, saved
# and restored (auto-wrap, mouse reporting, the meta key), queries (DA,
# DECRQSS, DSR, and the start's trial of REP: a glyph, REP, a cursor report,
# where the first frame draws), the bell and the Linux console's tone (its
# pitch and length, ESC [ 10 ; n ] and ESC [ 11 ; n ], and their defaults
# back). Each one sent is in the bound as it is, and so are the cursor's
# shape and visibility changes: the drawing's economy is what is measured.
MODES_AND_QUERIES = re.compile(
    rb"\x1b\[\?(?!25[hl])[0-9;]+[hlsr]|\x1b\[c|\x1b\[5n|\x1bP[^\x1b]*\x1b\\|\x07"
    rb"|\x1b\[[0-9]+;[0-9]+H(?:x|\xe2\x94\x80)\x1b\[1b\x1b\[6n"
    rb"|\x1b\[1[01](?:;[0-9]+)?\]")
SMALL = (60, 20)

# (name, keys or a size, edit key?)
SCRIPT = [
    ("start-up", b"", False),
    ("F1", F1, False),
    ("key (help)", b" ", False),
    ("F2", F2, False),
    ("key (save)", b" ", False),
    ("F3", F3, True),
    ("Right", RIGHT, True),
    ("Up", UP, True),
    ("Down", DOWN, True),
    ("Left", LEFT, True),
    ("Esc", b"\x1b", True),
    ("Ctrl-L", b"\x0c", False),
    ("resize 60x20", SMALL, False),
    ("resize 80x25", (80, 25), False),
    ("F10 (question)", F10, False),
    ("x (beeps)", b"x", False),
    ("N (end)", b"N", False),
]


def capabilities(term):
    """Background-colour erase, ECH and REP, in the forms xterm sends them,
    from the terminfo entry of `term`. REP is of any glyph (2): the
    benchmark's terminal, as xterm, repeats every glyph; 0 without it."""
    with open(os.devnull, "w") as null:
        curses.setupterm(term, null.fileno())
    return (curses.tigetflag("bce") > 0,
            curses.tigetstr("ech") == b"\x1b[%p1%dX",
            2 if curses.tigetstr("rep") == b"%p1%c\x1b[%p2%{1}%-%db" else 0)


class Yardstick:
    """The exact bound (bench/exact_bound_main.cc), one process for the run."""

    def __init__(self, path, caps):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)
        self.caps = caps

    def bound(self, before, after, cursor, pen, clear_allowed, end, rep_known=True):
        """before/after: rows of looks (glyph None: unknown); cursor (x, y)
        with x = columns for an unknown column, or None for an unknown
        place; pen (fg, bg); end (x, y) or None; without rep_known, no REP.
        Returns the row-order and column-order minimums and the floor."""
        rows, columns = len(after), len(after[0])
        glyphs = {" ": 0}
        lengths = [1]

        def cells(frame):
            out = []
            for row in frame:
                for ch, fg, bg in row:
                    if ch is None:
                        out.append("-1 -1 -1")
                        continue
                    if ch not in glyphs:
                        glyphs[ch] = len(lengths)
                        lengths.append(len(ch.encode()))
                    out.append(f"{glyphs[ch]} {-2 if fg is None else fg} {bg}")
            return " ".join(out)

        b, a = cells(before), cells(after)
        x, y = cursor if cursor is not None else (0, -1)
        ex, ey = end if end is not None else (0, 0)
        bce, ech, rep = self.caps
        rep = rep if rep_known else 0
        request = (
            f"{columns} {rows} {x} {y} {pen[0]} {pen[1]} {int(bce)} {int(ech)} {int(rep)} "
            f"{int(clear_allowed)} {int(end is not None)} {ex} {ey} {len(lengths)}\n"
            f"{' '.join(map(str, lengths))}\n{b}\n{a}\n")
        self.proc.stdin.write(request)
        self.proc.stdin.flush()
        row_order, column_order, floor = map(int, self.proc.stdout.readline().split())
        return row_order, column_order, floor

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def spawn(argv, cwd, env):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execvpe(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


# The questions a terminal answers, and its answers: the cursor position
# (the start's trial of REP), the device attributes (the start's), and the
# device status (asked after a frame).
CURSOR_REPORT = b"\x1b[6n"
QUERY_REPLIES = ((b"\x1b[c", b"\x1b[?62;22c"), (b"\x1b[5n", b"\x1b[0n"))
QUESTIONS = (CURSOR_REPORT, *dict(QUERY_REPLIES))
QUESTION = re.compile(b"|".join(re.escape(q) for q in QUESTIONS))


def cut_short(data):
    """How many bytes at the end of `data` may begin a question."""
    for k in range(min(len(data), max(map(len, QUESTIONS)) - 1), 0, -1):
        if any(q.startswith(data[-k:]) for q in QUESTIONS):
            return k
    return 0


class Answers:
    """Answers the program's questions as a terminal does (xterm: REP after
    any glyph), in order, once it has read them. The cursor position comes
    from a terminal of its own fed with everything read."""

    def __init__(self, fd):
        self.fd, self.carry = fd, b""
        self.term = vt.Terminal()

    def read(self, data):
        text = self.carry + data
        done = 0
        for m in QUESTION.finditer(text):
            self.term.feed(text[done:m.end()])
            done = m.end()
            if m.group() == CURSOR_REPORT:
                os.write(self.fd, b"\x1b[%d;%dR" % (self.term.y + 1, self.term.x + 1))
            else:
                os.write(self.fd, dict(QUERY_REPLIES)[m.group()])
        # A question cut short by the read is answered after the next one.
        keep = cut_short(text[done:])
        self.term.feed(text[done:len(text) - keep])
        self.carry = text[len(text) - keep:]


def chunks(fd, quiet, limit=10.0, answers=None):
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
        if answers:
            answers.read(chunk)
        yield chunk


def read_quiet(fd, quiet, limit=10.0, answers=None):
    """Reads until nothing has come for `quiet` seconds."""
    return b"".join(chunks(fd, quiet, limit, answers))


def env_for(date=True):
    env = dict(os.environ, LC_ALL="C.UTF-8", TERM=TERM)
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


class Screen:
    """The terminal as the steps leave it, and what the bound knows of it."""

    def __init__(self):
        self.term = vt.Terminal()
        self.cleared = False  # the program has cleared the screen
        self.place_known = True
        # REP is not known to work until the start's trial has been
        # answered: the write that carries the trial (the first frame)
        # cannot use it, so neither does its bound.
        self.rep_known = False

    def weigh(self, events, yard):
        """One step's events (bytes written, the screen forgotten, a new
        size) applied in order; returns the step's bytes, and the sums over
        each write seen of the row-order and column-order minimums, of the
        better of the two, and of the floors (a step may flush several
        times: the save window's stages, the help window's blinking)."""
        term = self.term
        total = row_order = column_order = better = floor = 0
        for kind, what in events:
            if kind == "forget":
                term.forget()  # a garbled screen: nothing is known
                continue
            if kind == "resize":
                # The terminal may have moved or lost what it showed, and
                # the cursor with it.
                term.resize(*what)
                self.place_known = False
                continue
            chunk = what
            before = term.looks()
            if not self.place_known:
                cursor = None
            else:
                cursor = (term.columns if term.wrap_pending else term.x, term.y)
            pen = (term.fg, term.bg)
            visible = term.cursor_visible
            shape = term.shape
            term.feed(chunk)
            modes = sum(len(m) for m in MODES_AND_QUERIES.findall(chunk))
            if term.shape != shape:
                modes += len(CURSOR_SHAPE)  # the field's underline, or the own shape back
            if visible != term.cursor_visible:
                modes += len(b"\x1b[?25h")
            clears = b"\x1b[2J" in chunk
            end = (term.x, term.y) if term.cursor_visible else None
            trial = re.search(rb"\x1b\[1b\x1b\[6n", chunk) is not None
            r, c, f = yard.bound(before, term.looks(), cursor, pen, self.cleared or clears, end,
                                 self.rep_known and not trial)
            self.rep_known = self.rep_known or trial
            self.cleared = self.cleared or clears
            self.place_known = self.place_known or re.search(rb"\x1b\[[0-9;]*H", chunk) is not None
            row_order += r + modes
            column_order += c + modes
            better += min(r, c) + modes
            floor += f + modes
            total += len(chunk)
        return total, row_order, column_order, better, floor


def economy(busyplot, workdir, yard):
    """Runs the script, keeping what each step wrote; then weighs it (after
    the run, so that the weighing cannot slow the reading)."""
    pid, fd = spawn([busyplot], workdir, env_for())
    answers = Answers(fd)
    steps = []
    idle = {}
    for name, keys, edit in SCRIPT:
        events = []
        if isinstance(keys, tuple):
            columns, lines = keys
            events.append(("resize", keys))
            fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", lines, columns, 0, 0))
        elif keys:
            if keys == b"\x0c":
                events.append(("forget", None))
            os.write(fd, keys)
        # The help window blinks until a key comes: its step is its first
        # frame; the closing key's step takes what blinked before it.
        events += [("bytes", c) for c in chunks(fd, 0.05 if name == "F1" else 0.35,
                                                answers=answers)]
        steps.append((name, events, edit))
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
    answers = Answers(fd)
    read_quiet(fd, 0.35, answers=answers)
    os.write(fd, F1)
    read_quiet(fd, 0.05, 0.2, answers=answers)
    w0 = wakeups(pid)
    time.sleep(2)
    idle["help window (blinks)"] = wakeups(pid) - w0
    os.write(fd, b" " + F10)
    read_quiet(fd, 0.35, answers=answers)
    os.waitpid(pid, 0)
    os.close(fd)
    screen = Screen()
    rows = []
    for name, events, edit in steps:
        rows.append((name, *screen.weigh(events, yard), edit))
    return rows, idle


class Link(threading.Thread):
    """A terminal on a link of `rate` bytes a second: a reader of the
    pseudo-terminal no faster than that, which answers the questions as it
    reads them, and keeps every byte with the time it came. It ends once
    nothing has come for 2 s after `released` is set."""

    def __init__(self, fd, rate, answers, before):
        super().__init__()
        self.fd, self.rate, self.answers = fd, rate, answers
        self.before = before  # what the terminal read before the link slowed
        self.received = []  # (time, bytes)
        self.released = threading.Event()
        self.last_byte = time.monotonic()

    def run(self):
        allowance, last, quiet_since = 0.0, time.monotonic(), None
        while True:
            now = time.monotonic()
            # No more than 20 ms of the link's bytes at once.
            allowance = min(allowance + (now - last) * self.rate, max(self.rate * 0.02, 1.0))
            last = now
            if allowance < 1:
                time.sleep(0.002)
                continue
            r, _, _ = select.select([self.fd], [], [], 0.01)
            if r:
                try:
                    data = os.read(self.fd, int(allowance))
                except OSError:
                    return
                if not data:
                    return
                allowance -= len(data)
                self.last_byte = time.monotonic()
                self.received.append((self.last_byte, data))
                self.answers.read(data)
                quiet_since = None
            elif self.released.is_set():
                quiet_since = quiet_since or now
                if now - quiet_since > 2.0:
                    return

    def wait(self, shown=None, quiet=0.5, limit=120.0):
        """Until nothing has come for `quiet` seconds, or until `shown`
        holds for the text the terminal shows."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            time.sleep(0.05)
            if shown is not None and shown(self.text()):
                return
            if shown is None and time.monotonic() - self.last_byte > quiet:
                return

    def text(self):
        term = vt.Terminal()
        term.feed(self.before + b"".join(d for _, d in list(self.received)))
        return ["".join(c.ch or " " for c in row) for row in term.grid]


def frame_sizes(trace):
    """The program's writes to the terminal, as strace logged them, one
    drawing each: a write the terminal took only in part and its rest
    sent after it are one."""
    sizes, left = [], 0
    call = re.compile(r'write\(\d+</dev/pts/\d+>, .*, (\d+)\) += (-?\d+)')
    with open(trace) as f:
        for line in f:
            m = call.search(line)
            if not m:
                continue
            asked, wrote = int(m.group(1)), int(m.group(2))
            if left == 0:
                sizes.append(0)
                left = asked
            if wrote > 0:
                sizes[-1] += wrote
                left -= wrote
    return sizes


def slow_link(busyplot, workdir, rate, help_first):
    """Right held for 3 s in edit mode (30 a second) on a link of `rate`
    bytes a second (Link), from the first key after the start on; first,
    with `help_first`, the help window opened and closed. Returns the
    seconds from the key's release until the terminal shows the last
    frame, the seconds the last frame's own bytes take on the link, and
    the bytes sent over it. The program runs under strace, which tells
    where each frame begins."""
    trace = os.path.join(workdir, "writes.trace")
    argv = ["strace", "-y", "-e", "trace=write", "-e", "signal=none", "-s", "0", "-o", trace,
            busyplot]
    tracer, fd = spawn(argv, workdir, env_for())
    answers = Answers(fd)
    start = b"".join(chunks(fd, 0.35, answers=answers))
    link = Link(fd, rate, answers, start)
    link.start()
    if help_first:
        os.write(fd, F1)
        link.wait(lambda text: "Simple hu ?" in text[15])
        time.sleep(0.5)
        os.write(fd, b" ")
        link.wait(lambda text: "Simple hu ?" not in text[15])
        link.wait()
    os.write(fd, F3)
    link.wait()
    end = time.monotonic() + 3
    while time.monotonic() < end:
        os.write(fd, RIGHT)
        time.sleep(1 / 30)
    release = time.monotonic()
    link.released.set()
    link.join(300)
    term = vt.Terminal()
    term.feed(start)
    shown = release
    for t, data in link.received:
        old = term.looks()
        term.feed(data)
        if term.looks() != old:
            shown = t
    read = len(start) + sum(len(d) for _, d in link.received)
    with open(f"/proc/{tracer}/task/{tracer}/children") as f:
        program = int(f.read().split()[0])
    os.kill(program, signal.SIGTERM)
    read_quiet(fd, 0.3)
    os.waitpid(tracer, 0)
    os.close(fd)
    # The last frame is the last drawing the link has carried whole.
    offset, last = 0, 0
    for size in frame_sizes(trace):
        if offset + size > read:
            break
        offset += size
        last = size
    return max(shown - release, 0.0), last / rate, read - len(start)


def follow_latency(busyplot, workdir, log, original, writes=100):
    """busyplot --follow on the sample log; the log written `writes` times
    in each of two ways (in place, and a new file renamed over it), each
    write raising hour 12's bar to the top or taking it to nothing. Returns
    {way: [seconds from the write to the frame that shows it]} and the
    wake-ups over 2 idle seconds."""
    pid, fd = spawn([busyplot, "--follow"], workdir, env_for())
    answers = Answers(fd)
    term = vt.Terminal()
    for c in chunks(fd, 0.35, answers=answers):
        term.feed(c)
    w0 = wakeups(pid)
    time.sleep(2)
    idle = wakeups(pid) - w0
    record = bytearray(original)
    top = (5 + 3 * 12 - 1, 1)  # the bar's top cell, row 2: full at level 20 only

    def write_in_place(data):
        with open(log, "r+b") as f:
            f.write(data)

    def write_renamed(data):
        temporary = log + ".new"
        with open(temporary, "wb") as f:
            f.write(data)
        os.rename(temporary, log)

    times = {}
    for way, write in (("in place", write_in_place), ("renamed over", write_renamed)):
        times[way] = []
        for n in range(writes):
            full = n % 2 == 0
            minutes = 60 * 14 if full else 0
            record[9 + 2 * 12:11 + 2 * 12] = struct.pack("<H", minutes)
            want = "█" if full else " "
            t0 = time.monotonic()
            write(bytes(record))
            shown = None
            while shown is None:
                r, _, _ = select.select([fd], [], [], 2.0)
                if not r:
                    break
                data = os.read(fd, 65536)
                answers.read(data)
                term.feed(data)
                if term.grid[top[1]][top[0]].ch == want:
                    shown = time.monotonic() - t0
            if shown is not None:
                times[way].append(shown)
            read_quiet(fd, 0.01, answers=answers)
    os.write(fd, F10)
    read_quiet(fd, 0.3, answers=answers)
    os.waitpid(pid, 0)
    os.close(fd)
    open(log, "wb").write(original)
    return times, idle


def paste(busyplot, workdir, size=1 << 20):
    """Seconds from the start of a paste of `size` letters in the graph to
    the end of the run by the F10 sent right after it, and whether the run
    ended as after an unchanged graph (no question about saving)."""
    pid, fd = spawn([busyplot], workdir, env_for())
    answers = Answers(fd)
    read_quiet(fd, 0.3, answers=answers)
    burst = bytes(ord("a") + i % 26 for i in range(size)) + F10

    def write():
        view = memoryview(burst)
        while view:
            try:
                view = view[os.write(fd, view[:65536]):]
            except OSError:
                return

    t0 = time.monotonic()
    writer = threading.Thread(target=write)
    writer.start()
    shown = read_quiet(fd, 5.0, limit=60.0, answers=answers)
    os.waitpid(pid, 0)
    took = time.monotonic() - t0
    writer.join()
    os.close(fd)
    return took, b"SAVE" not in shown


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
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    busyplot = os.path.abspath(sys.argv[1])
    make_sample_log = os.path.abspath(sys.argv[2])
    yard = Yardstick(os.path.abspath(sys.argv[3]), capabilities(TERM))
    minimal = os.path.abspath(sys.argv[4]) if len(sys.argv) > 4 else None
    if not faketime_lib():
        print("faketime is missing", file=sys.stderr)
        return 1
    workdir = tempfile.mkdtemp(prefix="busyplot-bench-")
    try:
        log = os.path.join(workdir, "TIMELOG.BBS")
        subprocess.run([make_sample_log, log, "14"], check=True, env=env_for())
        original = open(log, "rb").read()

        rows, idle = economy(busyplot, workdir, yard)
        links = []
        if shutil.which("strace"):
            for rate in (960, 240):
                for help_first in (False, True):
                    open(log, "wb").write(original)
                    links.append((rate, help_first,
                                  *slow_link(busyplot, workdir, rate, help_first)))
        yard.close()
        bce, ech, rep = yard.caps
        print(f"TERM={TERM}: bce {'yes' if bce else 'no'}, ECH {'yes' if ech else 'no'}, "
              f"REP {'of any glyph' if rep else 'no'}")
        print("ratio: the bytes against the better bound (each write's smaller one)")
        print(f"{'step':<18}{'bytes':>8}{'rows':>8}{'columns':>8}{'better':>8}{'floor':>8}"
              f"{'ratio':>8}")

        def line(name, n, row_order, column_order, better, floor):
            ratio = n / better if better else float("nan")
            print(f"{name:<18}{n:>8}{row_order:>8}{column_order:>8}{better:>8}{floor:>8}"
                  f"{ratio:>8.2f}")

        for name, *figures, _ in rows:
            line(name, *figures)
        for title, pick in (("edit keys", lambda r: r[6]), ("all steps", lambda r: True)):
            chosen = [r for r in rows if pick(r)]
            line(title, *(sum(r[k] for r in chosen) for k in range(1, 6)))
        print()
        print("Right held 3 s in edit mode on a slow link (a reader that answers DSR), from the")
        print("release to the last frame shown, against the time that frame's own bytes take:")
        if not links:
            print("  (strace is missing: not measured)")
        for rate, help_first, shown, ideal, sent in links:
            first = "help window first" if help_first else "edit mode at once"
            print(f"  {rate:>4} B/s, {first}: {shown:.2f} s, its last frame {ideal:.2f} s "
                  f"({shown / ideal:.1f}x); {sent} bytes sent")
        print()
        open(log, "wb").write(original)
        follow_times, idle["main loop, --follow"] = follow_latency(busyplot, workdir, log, original)
        for name, n in idle.items():
            print(f"wake-ups over 2 s idle, {name}: {n}")
        print()
        print("--follow: from the board's write of TIMELOG.BBS to the frame that shows it")
        for way, times in follow_times.items():
            if not times:
                print(f"  {way}: no change shown")
                continue
            print(f"  {way}: median {statistics.median(times) * 1000:.1f} ms, worst "
                  f"{max(times) * 1000:.1f} ms ({len(times)} writes shown of 100)")
        print()

        open(log, "wb").write(original)
        took, unchanged = paste(busyplot, workdir)
        print(f"1 MB of letters pasted in the graph, then F10: the run ended {took:.2f} s after "
              f"the paste began{'' if unchanged else ' (but it asked to save a changed graph)'}")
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

#!/usr/bin/env python3
"""busyplot in real terminal emulators under Xvfb, driven by real X key and
mouse events (XTEST, through xdotool): xterm with its default resources,
xterm on a light background, rxvt-unicode, st, mlterm, and tmux and GNU
screen inside xterm; GNU screen with -T xterm-256color, rxvt-unicode under
TERM=xterm-256color and mosh over loopback (client in xterm), whose TERM
claims more than they have. Each terminal has an Xvfb display of its own, so that
the terminals run side by side; without a window manager the focus follows
the pointer, which is kept over the terminal's window.

In each terminal, for every answer to the exit question (the typical log,
hour 0 raised in edit mode, F10), one run of busyplot checks:
  - the exit code and TIMELOG.BBS byte for byte afterwards (saved or not,
    as the answer means);
  - for the set-ups in REFERENCE, in the first run: the first screen and
    the screen after each key, cell for cell against the same states in
    the reference set-up (the same emulator and font under a true TERM);
  - nothing left in the tty's input after the run (what the shell would
    read next: the release of a fast click, a stray answer);
  - the cursor shape the terminal reports (DECRQSS) the same after the run
    as before it, where the terminal answers.
Each step is awaited on screen: after each key the terminal's picture
(xwd of the display) must change, then hold still.

The light-background xterm also checks that the graph screen has no cell in
the terminal's own background (no stripes between the bars), and its screenshot
of the graph is written where --screenshot says.

  terminal_matrix.py --busyplot PATH [--terminals a,b] [--answers "Y;N"] [--screenshot PNG]

Prints the table (terminal x check) and exits 1 when a check fails, 77 when
Xvfb, xdotool or a terminal is missing (then it names what is missing and
runs nothing).
"""

import argparse
import concurrent.futures
import itertools
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from harness.pc_screens import Graph, typical_log
from harness.run_env import TYPICAL_DATE, fake_date_env, shell_quote

HERE = os.path.dirname(os.path.abspath(__file__))

SKIP = 77
PROBE = os.path.join(HERE, "tty_probe.py")

_sessions = itertools.count()


def _session_name():
    """A tmux server or screen session of its own for every start."""
    return "busyplot-matrix-%d-%d" % (os.getpid(), next(_sessions))


# name: (what is needed, the argv that runs the script RUN in it at 80 x 25)
XTERM = ["xterm", "-geometry", "80x25+0+0"]
DEJAVU = ["-fa", "DejaVu Sans Mono", "-fs", "11"]
TERMINALS = {
    "xterm": (["xterm"], lambda run, d: XTERM + ["-e", "sh", run]),
    "xterm-light": (["xterm"], lambda run, d: XTERM + DEJAVU + [
        "-bg", "white", "-fg", "black", "-xrm", "XTerm*cursorBlink: false", "-e", "sh", run]),
    "urxvt": (["urxvt"], lambda run, d: [
        "urxvt", "-geometry", "80x25+0+0", "-fn", "xft:DejaVu Sans Mono:size=11", "-e", "sh", run]),
    "st": (["st"], lambda run, d: [
        "st", "-g", "80x25+0+0", "-f", "DejaVu Sans Mono:size=11", "-e", "sh", run]),
    "mlterm": (["mlterm"], lambda run, d: ["mlterm", "-g", "80x25+0+0", "-e", "sh", run]),
    "tmux": (["xterm", "tmux"], lambda run, d: XTERM + [
        "-e", "tmux", "-L", _session_name(), "-f", os.path.join(d, "tmux.conf"),
        "new-session", "sh " + shell_quote(run)]),
    "screen": (["xterm", "screen"], lambda run, d: XTERM + [
        "-e", "screen", "-c", os.path.join(d, "screenrc"), "-S", _session_name(),
        "sh", run]),
    # Set-ups whose TERM claims more than the terminal has: no REP, and in
    # screen no background-colour erase either.
    "screen-xterm": (["xterm", "screen"], lambda run, d: XTERM + [
        "-e", "screen", "-T", "xterm-256color", "-c", os.path.join(d, "screenrc"),
        "-S", _session_name(), "sh", run]),
    "urxvt-xterm": (["urxvt"], lambda run, d: [
        "urxvt", "-geometry", "80x25+0+0", "-fn", "xft:DejaVu Sans Mono:size=11",
        "-tn", "xterm-256color", "-e", "sh", run]),
    # mosh over loopback, its client in xterm: the server runs the script
    # (it starts its command in HOME; the script changes to its directory).
    "mosh": (["xterm", "mosh-server", "mosh-client"], lambda run, d: XTERM + [
        "-e", "sh", "-c", MOSH_SCRIPT, "sh", run]),
}

MOSH_SCRIPT = """\
set -- $(mosh-server new -i 127.0.0.1 -- sh "$1" 2>mosh-server.err | grep '^MOSH CONNECT')
[ "$1" = MOSH ] || { echo 'mosh-server gave no port' >&2; exit 98; }
MOSH_KEY=$4 exec mosh-client 127.0.0.1 "$3"
"""

# The set-ups whose screens are compared cell for cell, each with the one
# whose screens it must match: the same emulator and font, a TERM that is
# all true.
REFERENCE = {"screen-xterm": "xterm", "mosh": "xterm", "urxvt-xterm": "urxvt"}

# The states compared: the first screen, then the screen after each key.
STATE_KEYS = ("F3", "Up", "Escape", "F10")

# The answers: a name, the xdotool steps ("key:NAME", "click:BUTTON",
# "pause:SECONDS"), whether the run saves.
ANSWERS = [
    ("Y", ["key:Y"], True),
    ("N", ["key:N"], False),
    ("Enter", ["key:Return"], True),
    ("ESC", ["key:Escape"], True),
    # What a user of GNU screen is told to press where the terminal outside
    # screen does not answer: ESC ESC is one ESC there, and elsewhere the
    # second closes the save window.
    ("ESC twice", ["key:Escape", "key:Escape"], True),
    ("Del, Enter", ["key:Delete", "pause:0.4", "key:Return"], False),
    ("Alt-D, Enter", ["key:alt+d", "pause:0.4", "key:Return"], False),
    ("Alt-Enter, N", ["key:alt+Return", "pause:0.8", "key:N"], False),
    ("left click", ["click:1"], True),
    ("right click", ["click:3"], True),
    # On an emptied field a left click is Enter (no), a right click ESC
    # (the answer on entry, yes); the run that ends at once on a click is
    # the one whose button release could outlive it.
    ("Del, left click", ["key:Delete", "pause:0.4", "click:1"], False),
    ("Del, right click", ["key:Delete", "pause:0.4", "click:3"], True),
]

RUN_SCRIPT = """\
cd {dir} || exit 99
while :; do
  while [ ! -e go ]; do sleep 0.05; done
  what=$(cat go); rm -f go
  [ "$what" = quit ] && exit 0
  python3 {probe} shape > shape.before
  sh -c 'echo $$ > pid && exec "$@"' sh env {env} {program}
  echo $? > rc.new
  python3 {probe} leftover > leftover
  python3 {probe} shape > shape.after
  mv rc.new rc
done
"""

TIMEOUT = 8.0

# Faults of the program that this matrix shows and that are not mended
# yet, by (terminal, check): such a cell is reported as open, with the
# reason, and does not fail the run. A listed cell that passes says so, to
# be taken off the list.
def _open(reason, check, *terminals):
    return {(t, check): reason for t in terminals}


OPEN = {}


class Display:
    """An Xvfb display of its own; the server picks a free display number
    itself (-displayfd), so that runs side by side never meet."""

    def __init__(self, directory):
        read_end, write_end = os.pipe()
        with open(os.path.join(directory, "xvfb.log"), "w") as log:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1000x600x24",
                 "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=log, pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            ready, _, _ = select.select([pipe], [], [], 20)
            if ready:
                number = pipe.readline().strip()
        if not number:
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode()
        self.env = dict(os.environ, DISPLAY=self.name)

    def run(self, *argv):
        return subprocess.run(argv, env=self.env, capture_output=True)

    def picture(self):
        return self.run("xwd", "-root", "-silent").stdout

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def read_ppm(path):
    """(width, height, RGB bytes) of a binary PPM file of 8-bit samples."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise RuntimeError("not a PPM of 8-bit samples: %s" % path)
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:pos + 1 + 3 * width * height]


def window_pixels(display, window, path):
    """The window's picture now: (width, height, RGB bytes)."""
    display.run("import", "-window", window, "-depth", "8", "ppm:" + path)
    return read_ppm(path)


class Matrix:
    """One terminal on its display, running busyplot over and over."""

    def __init__(self, name, busyplot, screenshot=None, keep=None):
        self.name = name
        self.keep = keep
        self.busyplot = busyplot
        self.screenshot = screenshot
        self.dir = tempfile.mkdtemp(prefix="busyplot-matrix-%s-" % name)
        self.results = {}  # check -> "ok" / "FAIL: ..." / "n/a: ..."
        self.states = {}  # state -> cells, from the first run
        self.notes = []

    # -- the terminal
    def start(self, display):
        self.display = display
        with open(os.path.join(self.dir, "tmux.conf"), "w") as f:
            f.write("set -g status off\n")
        with open(os.path.join(self.dir, "screenrc"), "w") as f:
            f.write("startup_message off\n")
        env = " ".join("%s=%s" % (k, shell_quote(v)) for k, v in fake_date_env(TYPICAL_DATE).items())
        run = os.path.join(self.dir, "run.sh")
        with open(run, "w") as f:
            f.write(RUN_SCRIPT.format(dir=shell_quote(self.dir), probe=shell_quote(PROBE), env=env,
                                      program=shell_quote(self.busyplot)))
        argv = TERMINALS[self.name][1](run, self.dir)
        term_env = dict(display.env, LC_ALL="C.UTF-8")
        term_env.pop("TMUX", None)
        term_env.pop("STY", None)
        for attempt in range(2):  # a terminal that fails to start (under load) once more
            with open(self.path("terminal.err"), "w") as err:
                self.terminal = subprocess.Popen(argv, env=term_env, cwd=self.dir,
                                                 stdout=subprocess.DEVNULL, stderr=err)
            deadline = time.monotonic() + 20
            while True:
                out = display.run("xdotool", "search", "--onlyvisible", "--class", ".").stdout.split()
                if out or self.terminal.poll() is not None or time.monotonic() > deadline:
                    break
                time.sleep(0.1)
            if out:
                break
            if self.terminal.poll() is None:
                self.terminal.kill()
            code = self.terminal.wait()
            with open(self.path("terminal.err")) as f:
                said = f.read().strip().replace("\n", " / ")[-300:]
            if attempt:
                raise RuntimeError("%s: no window (exit %s: %s)" % (self.name, code, said))
        self.window = out[-1].decode()
        geometry = display.run("xdotool", "getwindowgeometry", "--shell", self.window).stdout.decode()
        values = dict(line.split("=", 1) for line in geometry.split())
        self.width, self.height = int(values["WIDTH"]), int(values["HEIGHT"])
        self.left, self.top = int(values["X"]), int(values["Y"])
        self.point_at(40, 12)
        last = None
        while True:  # the terminal drawn and still
            time.sleep(0.2)
            now = display.picture()
            if now == last or time.monotonic() > deadline:
                break
            last = now

    def point_at(self, column, row):
        x = self.left + int((column - 0.5) * self.width / 80)
        y = self.top + int((row - 0.5) * self.height / 25)
        self.display.run("xdotool", "mousemove", str(x), str(y))

    def stop(self):
        self.write("go", "quit")
        try:
            self.terminal.wait(3)
        except subprocess.TimeoutExpired:
            self.terminal.kill()
            self.terminal.wait()

    # -- files the run script leaves
    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        mode = "wb" if isinstance(data, bytes) else "w"
        with open(self.path(name) + ".new", mode) as f:
            f.write(data)
        os.replace(self.path(name) + ".new", self.path(name))

    def read(self, name):
        try:
            with open(self.path(name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    # -- the screen
    def settled_picture(self, before, what, timeout=TIMEOUT):
        """Waits until the picture differs from `before` and then holds
        still; gives it."""
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            now = self.display.picture()
            if now != before and now == last:
                return now
            last = now
            time.sleep(0.06)
        raise AssertionError("no change after %s" % what)

    def press(self, step, picture):
        kind, arg = step.split(":", 1)
        if kind == "key":
            self.display.run("xdotool", "key", arg)
        elif kind == "click":
            self.point_at(49, 5)
            self.display.run("xdotool", "click", arg)
        elif kind == "pause":
            time.sleep(float(arg))

    # -- one run
    def one_run(self, name, steps, saves):
        log = typical_log()
        graph = Graph(log)
        raised = graph.copy()
        raised.step(0, +1)
        for leftover in ("rc", "pid", "shape.before", "shape.after", "leftover"):
            if os.path.exists(self.path(leftover)):
                os.unlink(self.path(leftover))
        self.write("TIMELOG.BBS", log.encode())
        before = self.display.picture()
        self.write("go", "run")
        # Keys sent while the probe runs would be the probe's.
        deadline = time.monotonic() + TIMEOUT
        while self.read("pid") is None:
            if time.monotonic() > deadline:
                raise AssertionError("busyplot never started")
            time.sleep(0.02)
        picture = self.settled_picture(before, "the start")
        first = not self.states
        if name == ANSWERS[0][0]:
            self.check_graph(picture)
        if first:
            self.states["start"] = self.cells()
        for key in STATE_KEYS:
            self.display.run("xdotool", "key", key)
            picture = self.settled_picture(picture, key)
            if first:
                self.states[key] = self.cells()
        for step in steps:
            self.press(step, picture)
        want = raised.log.encode() if saves else log.encode()
        deadline = time.monotonic() + TIMEOUT
        sent_key = False
        while self.read("rc") is None and time.monotonic() < deadline:
            if not sent_key and self.read("TIMELOG.BBS") != log.encode():
                # The save's tone, then "Press ANY key", unless a key of the
                # answer (or one a terminal held back) ends it first.
                wait_until = time.monotonic() + 1.2
                while self.read("rc") is None and time.monotonic() < wait_until:
                    time.sleep(0.05)
                if self.read("rc") is None:
                    self.display.run("xdotool", "key", "space")
                sent_key = True
            time.sleep(0.05)
        if self.read("rc") is None:
            raise AssertionError("did not end (killed)")
        problems = []
        rc = self.read("rc").strip()
        if rc != b"0":
            problems.append("exit code %s" % rc.decode())
        got = self.read("TIMELOG.BBS")
        if got != want:
            problems.append("log %s" % ("not saved" if saves and got == log.encode()
                                        else "saved" if got == raised.log.encode()
                                        else "holds %s" % got.hex()))
        leftover = self.read("leftover").strip()
        if leftover:
            problems.append("left in the input: %r" % bytes.fromhex(leftover.decode()))
        shape = (self.read("shape.before").strip().decode(), self.read("shape.after").strip().decode())
        return problems, shape

    def check_graph(self, picture):
        """On a light background: no cell of the graph screen in the
        terminal's own (white) background."""
        if self.name != "xterm-light":
            return
        shot = self.path("graph.png")
        self.display.run("import", "-window", self.window, shot)
        if self.screenshot:
            shutil.copyfile(shot, self.screenshot)
        # The whole screen but xterm's border of 2 pixels, which is the
        # terminal's own.
        width, height, pixels = window_pixels(self.display, self.window, self.path("graph.ppm"))
        white = sum(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3] == b"\xff\xff\xff"
                    for y in range(2, height - 2) for x in range(2, width - 2))
        self.results["graph on light background"] = (
            "ok" if white == 0 else "FAIL: %d pixels of the white background in the graph" % white)

    def cells(self):
        """The window's 80 x 25 cells now."""
        from charsets import cells_of  # it imports this module
        return cells_of(*window_pixels(self.display, self.window, self.path("cells.ppm")))

    def end_run(self):
        """Kills a run that has not ended, and waits for the script to note
        its end."""
        if self.read("rc") is not None:
            return
        pid = self.read("pid")
        if pid:
            try:
                os.kill(int(pid), signal.SIGKILL)
            except (ProcessLookupError, ValueError):
                pass
        deadline = time.monotonic() + TIMEOUT
        while self.read("rc") is None and time.monotonic() < deadline:
            time.sleep(0.05)

    def run_all(self, answers):
        shapes = set()
        for name, steps, saves in answers:
            try:
                problems, shape = self.one_run(name, steps, saves)
                shapes.add(shape)
            except AssertionError as e:
                problems = [str(e)]
                if self.keep:
                    self.display.run("import", "-window", "root",
                                     os.path.join(self.keep, "%s-%s.png" % (self.name, name)))
                self.end_run()
                # A terminal may still hold a part of the failed run's keys:
                # the next run gets a fresh one.
                self.stop()
                self.start(self.display)
            self.results[name] = "ok" if not problems else "FAIL: " + "; ".join(problems)
        answered = [s for s in shapes if s[0] != "none"]
        if not answered:
            self.results["cursor shape kept"] = "n/a: no DECRQSS answer"
        else:
            changed = sorted("%s then %s" % s for s in shapes if s[0] != s[1])
            self.results["cursor shape kept"] = (
                "ok (%s)" % ",".join(sorted({s[0] for s in answered})) if not changed
                else "FAIL: " + ", ".join(changed))


def run_terminal(name, busyplot, answers, screenshot, keep):
    matrix = Matrix(name, busyplot, screenshot if name == "xterm-light" else None, keep)
    display = Display(matrix.dir)
    try:
        matrix.start(display)
        try:
            matrix.run_all(answers)
        finally:
            matrix.stop()
    except (RuntimeError, AssertionError) as e:
        matrix.results["start"] = "FAIL: %s" % e
    finally:
        display.close()
        shutil.rmtree(matrix.dir, ignore_errors=True)
    return matrix


def compare_states(matrices):
    """Every state of a set-up in REFERENCE, cell for cell against the same
    state in its reference set-up."""
    from charsets import CURSOR_CELL, differences
    by_name = {m.name: m for m in matrices}
    for m in matrices:
        reference = by_name.get(REFERENCE.get(m.name))
        if reference is None:
            continue
        check = "cells as in %s" % reference.name
        if not reference.states or not m.states:
            m.results[check] = "FAIL: no screens from %s" % (
                m.name if not m.states else reference.name)
            continue
        wrong = []
        for state, want in reference.states.items():
            got = m.states.get(state)
            if got is None:
                wrong.append("%s: no screen" % state)
                continue
            # The cursor, on the question's answer field, is drawn as each
            # terminal draws it.
            found = differences(got, want, CURSOR_CELL if state == "F10" else ())
            if found:
                wrong.append("%s: %d cells, %s" % (state, len(found), "; ".join(found[:3])))
        m.results[check] = "ok" if not wrong else "FAIL: " + " / ".join(wrong)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--busyplot", required=True)
    parser.add_argument("--terminals", default=",".join(TERMINALS))
    parser.add_argument("--answers", default=None, help="names of answers, separated by \";\"")
    parser.add_argument("--screenshot", default=None)
    parser.add_argument("--keep", default=None,
                        help="a directory for the screen of every failed run")
    args = parser.parse_args()
    names = args.terminals.split(",")
    # A compared set-up runs with its reference.
    for name in list(names):
        if name in REFERENCE and REFERENCE[name] not in names:
            names.append(REFERENCE[name])
    answers = [a for a in ANSWERS if args.answers is None or a[0] in args.answers.split(";")]
    needed = {"Xvfb", "xdotool", "xwd", "import", "faketime"}
    for name in names:
        needed.update(TERMINALS[name][0])
    missing = sorted(t for t in needed if shutil.which(t) is None)
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        return SKIP
    busyplot = os.path.abspath(args.busyplot)
    screenshot = os.path.abspath(args.screenshot) if args.screenshot else None
    keep = os.path.abspath(args.keep) if args.keep else None
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(len(names)) as pool:
        matrices = list(pool.map(lambda n: run_terminal(n, busyplot, answers, screenshot, keep), names))
    compare_states(matrices)
    checks = []
    for m in matrices:
        for check in m.results:
            if check not in checks:
                checks.append(check)
    print("| check | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    failed = 0
    for check in checks:
        cells = []
        for m in matrices:
            result = m.results.get(check, "-")
            reason = OPEN.get((m.name, check))
            if reason and result.startswith("FAIL"):
                result = "open (%s): %s" % (reason, result[len("FAIL: "):])
            elif reason:
                result += " (listed as open: %s)" % reason
            failed += result.startswith("FAIL")
            cells.append(result)
        print("| %s | %s |" % (check, " | ".join(cells)))
    print("%d terminals in %.0f s, %d failed checks" % (len(names), time.monotonic() - started,
                                                        failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

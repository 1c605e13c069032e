#!/usr/bin/env python3
"""busyplot's charsets in real terminal emulators under Xvfb, each screen
compared cell for cell with the UTF-8 run in xterm:

  utf8   xterm in a UTF-8 locale (the reference);
  cp437  PuTTY's terminal set to code page 437 (pterm -cs ibm-cp437),
         busyplot --charset=cp437;
  vt100  xterm started with LC_ALL=C, and GNU screen under LC_ALL=C inside
         it, busyplot choosing its charset from the locale;
  ascii  xterm with LC_ALL=C, busyplot --charset=ascii: every cell in the
         reference's colours, and the same glyph wherever the screen's
         character is ASCII (elsewhere its nearest ASCII character).

Every terminal draws in the same bitmap font, so that a cell of the same
character in the same colours is the same picture everywhere. A screenshot
is cut into its 80 x 25 cells; a cell reads as its background (the colour
most of its pixels have) and its ink (the commonest other colour, or none),
each named as one of the 16 colours whatever the terminal's palette. Two
screens are the same where every cell has the same background and the same
ink; the cells that differ are listed.

For each terminal the graph and the exit question (hour 0 raised in edit
mode, F10) are compared; the screenshots are left in --shots.

  charsets.py --busyplot PATH [--shots DIR]

Exits 1 when a screen differs (but for the cases listed in OPEN), 77 when
a tool is missing.
"""

import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import time

from harness.pc_screens import Graph, exit_question, typical_log
from harness.run_env import TYPICAL_DATE, fake_date_env, shell_quote
from terminal_matrix import Display, window_pixels

SKIP = 77
FONT = "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1"
LATIN1_FONT = "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1"
XTERM = ["xterm", "-geometry", "80x25+0+0", "+sb", "-bg", "black", "-fg", "#bbbbbb",
         "-xrm", "XTerm*cursorBlink: false"]

# name: (tools, argv of the terminal running the script RUN, the locale of
# the terminal, the locale of the program, busyplot's arguments). PuTTY's
# terminal draws a server font's glyphs only outside a UTF-8 locale.
CASES = {
    "utf8-xterm": (["xterm"], lambda run, d: XTERM + ["-fn", FONT, "-e", "sh", run],
                   "C.UTF-8", "C.UTF-8", []),
    "cp437-pterm": (["pterm"], lambda run, d: [
        "pterm", "-geometry", "80x25+0+0", "+sb", "-cs", "ibm-cp437", "-fn", "server:" + FONT,
        "-e", "sh", run], "C", "C.UTF-8", ["--charset=cp437"]),
    "vt100-xterm-C": (["xterm"], lambda run, d: XTERM + ["-fn", LATIN1_FONT, "-e", "sh", run],
                      "C", "C", []),
    "vt100-screen-C": (["xterm", "screen"], lambda run, d: XTERM + [
        "-fn", LATIN1_FONT, "-e", "screen", "-c", os.path.join(d, "screenrc"),
        "-S", "busyplot-charsets-%d" % os.getpid(), "sh", run], "C", "C", []),
    "ascii-xterm-C": (["xterm"], lambda run, d: XTERM + ["-fn", LATIN1_FONT, "-e", "sh", run],
                      "C", "C", ["--charset=ascii"]),
}
REFERENCE = "utf8-xterm"

# Cases whose glyphs are compared with the reference's only where the
# screen's character is plain ASCII (the model's screens say where): the
# others are their nearest ASCII characters.
ASCII_ONLY = {"ascii-xterm-C"}

# Cases whose fault is known and not mended yet, with the reason: reported
# as open, not failed; one that passes says so, to be taken off the list.
OPEN = {}

# The cursor, on the question's answer field, is drawn in each terminal's
# own way (and may blink); that cell is left out of every comparison.
CURSOR_CELL = {(49, 5)}

RUN_SCRIPT = """\
cd {dir} || exit 99
env {env} {program} {args}
echo $? > rc
"""

TIMEOUT = 10.0


def colour_name(rgb):
    """One of the 16 colours for a pixel colour of any usual palette."""
    r, g, b = rgb
    top, low = max(rgb), min(rgb)
    if top - low < 0x30:  # a grey
        return ("black" if top < 0x30 else "dark grey" if top < 0xA0 else
                "light grey" if top < 0xF0 else "white")
    base = "".join(name for name, c in (("red", r), ("green", g), ("blue", b)) if c > top / 2)
    base = {"redgreen": "yellow", "greenblue": "cyan", "redblue": "magenta"}.get(base, base)
    return ("bright " if top >= 0xF0 or low >= 0x40 else "") + base


def cells_of(width, height, pixels):
    """The 80 x 25 cells of a window's picture (RGB bytes) as (background,
    ink, the shape of the ink)."""
    cw, ch = width // 80, height // 25
    bx, by = (width - 80 * cw) // 2, (height - 25 * ch) // 2
    named = {}
    rows = []
    for row in range(25):
        line = []
        for column in range(80):
            names = []
            for y in range(by + row * ch, by + (row + 1) * ch):
                start = (y * width + bx + column * cw) * 3
                for x in range(cw):
                    p = pixels[start + 3 * x:start + 3 * x + 3]
                    names.append(named.get(p) or named.setdefault(p, colour_name(tuple(p))))
            tally = {}
            for name in names:
                tally[name] = tally.get(name, 0) + 1
            ranked = sorted(tally.items(), key=lambda item: -item[1])
            background = ranked[0][0]
            ink = ranked[1][0] if len(ranked) > 1 and ranked[1][1] >= 2 else None
            shape = bytes(name != background for name in names)
            line.append((background, ink, shape))
        rows.append(line)
    return rows


def differences(got, want, ignore=(), same_glyph=None):
    """The cells (but those in `ignore`) that differ, as readable lines;
    glyphs only where `same_glyph(column, row)` when given."""
    out = []
    for row in range(25):
        for column in range(80):
            if (column + 1, row + 1) in ignore:
                continue
            g, w = got[row][column], want[row][column]
            if g[:2] != w[:2]:
                out.append("(%d,%d): %s on %s, want %s on %s" % (
                    column + 1, row + 1, g[1], g[0], w[1], w[0]))
            elif g[2] != w[2] and (same_glyph is None or same_glyph(column + 1, row + 1)):
                out.append("(%d,%d): another glyph in %s on %s" % (column + 1, row + 1, w[1], w[0]))
    return out


class Case:
    def __init__(self, name, busyplot, shots):
        self.name = name
        self.busyplot = busyplot
        self.shots = shots
        self.dir = tempfile.mkdtemp(prefix="busyplot-charsets-%s-" % name)
        self.screens = {}
        self.problems = []

    def run(self):
        tools, argv, term_locale, locale, args = CASES[self.name]
        with open(os.path.join(self.dir, "screenrc"), "w") as f:
            f.write("startup_message off\n")
        with open(os.path.join(self.dir, "TIMELOG.BBS"), "wb") as f:
            f.write(typical_log().encode())
        env = dict(fake_date_env(TYPICAL_DATE), LC_ALL=locale)
        run = os.path.join(self.dir, "run.sh")
        with open(run, "w") as f:
            f.write(RUN_SCRIPT.format(
                dir=shell_quote(self.dir),
                env=" ".join("%s=%s" % (k, shell_quote(v)) for k, v in env.items()),
                program=shell_quote(self.busyplot), args=" ".join(args)))
        display = Display(self.dir)
        try:
            term_env = dict(display.env, LC_ALL=term_locale)
            for name in ("TMUX", "STY", "LANG", "LANGUAGE"):
                term_env.pop(name, None)
            for attempt in range(2):  # a terminal that fails to start (under load) once more
                err_path = os.path.join(self.dir, "terminal.err")
                if os.path.exists(os.path.join(self.dir, "rc")):
                    os.unlink(os.path.join(self.dir, "rc"))
                with open(err_path, "w") as err:
                    terminal = subprocess.Popen(argv(run, self.dir), env=term_env, cwd=self.dir,
                                                stdout=subprocess.DEVNULL, stderr=err)
                try:
                    window = self.window(display, terminal)
                    if window:
                        self.drive(display, window)
                        break
                finally:
                    if terminal.poll() is None:
                        terminal.kill()
                    code = terminal.wait()
                if attempt:
                    with open(err_path) as f:
                        said = f.read().strip().replace("\n", " / ")[-300:]
                    raise RuntimeError("no window (terminal's exit %s: %s)" % (code, said))
        finally:
            display.close()

    def drive(self, display, window):
        display.run("xdotool", "mousemove", "100", "100")
        self.screens["graph"] = self.settled_shot(display, window, None, "graph")
        for key in ("F3", "Up", "Escape"):
            display.run("xdotool", "key", key)
            time.sleep(0.4)
        before = self.picture_of(display, window)
        display.run("xdotool", "key", "F10")
        self.screens["question"] = self.settled_shot(display, window, before, "question")
        display.run("xdotool", "key", "N")
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(os.path.join(self.dir, "rc")):
            if time.monotonic() > deadline:
                self.problems.append("did not end after N")
                return

    def window(self, display, terminal):
        """The terminal's window, or None when none shows (in 20 s)."""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and terminal.poll() is None:
            out = display.run("xdotool", "search", "--onlyvisible", "--class", ".").stdout.split()
            if out:
                return out[-1].decode()
            time.sleep(0.1)
        return None

    def picture_of(self, display, window):
        """The window's cells, the cursor's cell left out (it may blink)."""
        cells = cells_of(*window_pixels(display, window, os.path.join(self.dir, "now.ppm")))
        for column, row in CURSOR_CELL:
            cells[row - 1][column - 1] = None
        return cells

    def settled_shot(self, display, window, before, what):
        """Waits for the window to show the program's screen (not a blank
        one, and another than `before`) and to hold still; gives the cells
        and saves the screenshot."""
        deadline = time.monotonic() + TIMEOUT
        last = None
        while True:
            now = self.picture_of(display, window)
            blank = all(cell is None or cell[:2] == ("black", None) for line in now
                        for cell in line)
            if now == last and now != before and not blank:
                break
            if time.monotonic() > deadline:
                raise RuntimeError("no still screen for the %s" % what)
            last = now
            time.sleep(0.1)
        if self.shots:
            display.run("import", "-window", window,
                        os.path.join(self.shots, "%s-%s.png" % (self.name, what)))
        return now


def model_screens():
    """The graph and the question as the model draws them (code page 437
    cells): hour 0 raised one level, as drive() does."""
    graph = Graph(typical_log())
    shown = graph.draw()
    graph.step(0, +1)
    return {"graph": shown, "question": exit_question(graph.draw())}


def run_case(name, busyplot, shots):
    case = Case(name, busyplot, shots)
    try:
        case.run()
    except RuntimeError as e:
        case.problems.append(str(e))
    shutil.rmtree(case.dir, ignore_errors=True)
    return case


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--busyplot", required=True)
    parser.add_argument("--shots", default=None)
    parser.add_argument("--cases", default=",".join(CASES))
    args = parser.parse_args()
    names = args.cases.split(",")
    if REFERENCE not in names:
        names.insert(0, REFERENCE)
    needed = {"Xvfb", "xdotool", "import"}
    for name in names:
        needed.update(CASES[name][0])
    missing = sorted(t for t in needed if shutil.which(t) is None)
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        return SKIP
    shots = os.path.abspath(args.shots) if args.shots else None
    if shots:
        os.makedirs(shots, exist_ok=True)
    busyplot = os.path.abspath(args.busyplot)
    with concurrent.futures.ThreadPoolExecutor(len(names)) as pool:
        cases = dict(zip(names, pool.map(lambda n: run_case(n, busyplot, shots), names)))
    reference = cases[REFERENCE]
    failed = 0
    for name in names:
        case = cases[name]
        lines = list(case.problems)
        if name != REFERENCE and not reference.problems:
            for screen in ("graph", "question"):
                if screen not in case.screens:
                    continue
                same_glyph = None
                if name in ASCII_ONLY:
                    cells = model_screens()[screen].cells
                    same_glyph = lambda c, r, cells=cells: 0x20 <= cells[r - 1][c - 1][0] < 0x7F
                diff = differences(case.screens[screen], reference.screens[screen],
                                   CURSOR_CELL, same_glyph)
                if diff:
                    lines.append("the %s differs from %s in %d cells:\n    %s" % (
                        screen, REFERENCE, len(diff), "\n    ".join(diff[:12])))
        verdict = "ok" if not lines else "FAIL"
        if name in OPEN:
            verdict = ("open (%s)" % OPEN[name] if lines
                       else "ok (listed as open: %s)" % OPEN[name])
        print("%s: %s" % (name, verdict))
        for line in lines:
            print("  " + line)
        failed += verdict == "FAIL"
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

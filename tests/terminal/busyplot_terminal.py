"""Runs the built busyplot in real terminals and reads back what they show.

A tmux pane (its own server socket, its own temporary directory) runs
busyplot under a fake date through a small shell script that keeps the pane
alive after the run and leaves the exit code, the process id and the tty
modes in files. The pane is read with capture-pane, with and without SGR
escapes, into cells of a character and two colours. A model of the PC screen
(code page 437 bytes and attribute bytes, drawn as the program's documented
layout says) gives what the pane must show.

Coordinates are 1-based, column 1..80 and row 1..25, as on the PC, except
where tmux's own zero-based cursor_x and cursor_y are read.

Scenario files import this module and call main(); it takes the paths of the
built programs as --busyplot and --make-sample-log (or the BUSYPLOT and
MAKE_SAMPLE_LOG environment variables) and passes the rest to unittest.
"""

import argparse
import copy
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest
from collections import namedtuple

os.environ["LC_ALL"] = "C.UTF-8"

PROGRAMS = {"busyplot": None, "make_sample_log": None}

# Exit code of a scenario whose tools (tmux, faketime) are not installed;
# CTest is told to count it as skipped.
SKIP_EXIT_CODE = 77

# Every wait for the terminal polls up to this long.
TIMEOUT = 10.0
POLL_INTERVAL = 0.02

TYPICAL_DATE = "1990-10-15 12:00:00"
TYPICAL_TODAY = (1990, 10, 15)

COLUMNS, ROWS = 80, 25

# ---------------------------------------------------------------------------
# Code page 437 as the screen shows it: every code a printable character,
# 0x00 and 0xFF blanks.

_CP437_LOW = (" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")


def _cp437_table():
    table = [bytes([code]).decode("cp437") for code in range(256)]
    for code, glyph in enumerate(_CP437_LOW):
        table[code] = glyph
    table[0x7F] = "⌂"
    table[0xFF] = " "
    return table


CP437 = _cp437_table()
_CP437_CODE = {}
for _code in range(255, -1, -1):
    _CP437_CODE.setdefault(CP437[_code], _code)
_CP437_CODE[" "] = 0x20


def cp437_bytes(text):
    """The code page 437 bytes of a text of the glyphs above."""
    return bytes(_CP437_CODE[ch] for ch in text)


def cp437_text(data):
    return "".join(CP437[b] for b in data)


# ---------------------------------------------------------------------------
# Colours. PC colour numbers to the ANSI colour numbers a terminal shows
# (0..7 normal, 8..15 bright). A cell in the console's normal colours (0x07)
# is drawn in the terminal's default colours, written None here.

_PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
NORMAL_ATTRIBUTE = 0x07
ANY = "any"  # a blank's foreground, which nobody can see


def ansi_of_pc(colour):
    return _PC_TO_ANSI[colour & 7] + (8 if colour & 8 else 0)


# What a terminal cell shows: its character, foreground and background
# (None: the terminal's default), and any other SGR attributes set.
Look = namedtuple("Look", "ch fg bg attrs")


def look_of_pc_cell(code, attribute):
    ch = CP437[code]
    if attribute == NORMAL_ATTRIBUTE:
        fg = bg = None
    else:
        fg = ansi_of_pc(attribute & 0x0F)
        bg = ansi_of_pc((attribute >> 4) & 0x07)
    if ch == " ":
        fg = ANY
    return Look(ch, fg, bg, frozenset())


def colour_name(c):
    names = ["black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"]
    if c is None:
        return "default"
    if c == ANY:
        return "any"
    return ("bright " if c >= 8 else "") + names[c & 7]


# A cell of a wanted screen that may show anything.
ANYTHING = Look(None, ANY, ANY, frozenset())


def looks_match(got, want):
    if want.ch is None:
        return True
    if got.ch != want.ch or got.attrs != want.attrs:
        return False
    if want.bg != ANY and got.bg != want.bg:
        return False
    return want.fg == ANY or got.ch == " " or got.fg == want.fg


def describe_look(look):
    extra = " +" + ",".join(sorted(look.attrs)) if look.attrs else ""
    return "%r %s on %s%s" % (look.ch, colour_name(look.fg), colour_name(look.bg), extra)


# ---------------------------------------------------------------------------
# Reading a tmux capture with SGR escapes.

_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_SGR_FLAGS = {1: "bold", 2: "dim", 3: "italic", 4: "underline", 5: "blink",
              7: "reverse", 8: "hidden", 9: "strike"}
_SGR_CLEARS = {22: ("bold", "dim"), 23: ("italic",), 24: ("underline",),
               25: ("blink",), 27: ("reverse",), 28: ("hidden",), 29: ("strike",)}


class _Pen:
    def __init__(self):
        self.fg = self.bg = None
        self.attrs = set()

    def apply(self, params):
        values = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
        i = 0
        while i < len(values):
            v = values[i]
            if v == 0:
                self.fg = self.bg = None
                self.attrs = set()
            elif v in _SGR_FLAGS:
                self.attrs.add(_SGR_FLAGS[v])
            elif v in _SGR_CLEARS:
                self.attrs.difference_update(_SGR_CLEARS[v])
            elif 30 <= v <= 37:
                self.fg = v - 30
            elif 40 <= v <= 47:
                self.bg = v - 40
            elif 90 <= v <= 97:
                self.fg = v - 90 + 8
            elif 100 <= v <= 107:
                self.bg = v - 100 + 8
            elif v == 39:
                self.fg = None
            elif v == 49:
                self.bg = None
            elif v in (38, 48):
                if i + 2 < len(values) and values[i + 1] == 5:
                    colour = values[i + 2]
                    colour = colour if colour < 16 else ("256:%d" % colour)
                    i += 2
                elif i + 4 < len(values) and values[i + 1] == 2:
                    colour = "rgb:%d,%d,%d" % tuple(values[i + 2:i + 5])
                    i += 4
                else:
                    raise ValueError("bad SGR %r" % params)
                if v == 38:
                    self.fg = colour
                else:
                    self.bg = colour
            else:
                self.attrs.add("sgr%d" % v)
            i += 1


class Screen:
    """A grid of Looks, rows of equal width; screen.at(column, row)."""

    def __init__(self, rows):
        self.rows = rows
        self.width = len(rows[0]) if rows else 0
        self.height = len(rows)

    @classmethod
    def from_capture(cls, text, width, height):
        pen = _Pen()
        rows = []
        for line in text.split("\n")[:height]:
            cells = []
            i = 0
            while i < len(line):
                if line[i] == "\x1b":
                    m = _SGR.match(line, i)
                    if not m:
                        raise ValueError("unexpected escape in capture: %r" % line[i:i + 12])
                    pen.apply(m.group(1))
                    i = m.end()
                    continue
                cells.append(Look(line[i], pen.fg, pen.bg, frozenset(pen.attrs)))
                i += 1
            cells = cells[:width]
            cells += [Look(" ", None, None, frozenset())] * (width - len(cells))
            rows.append(cells)
        while len(rows) < height:
            rows.append([Look(" ", None, None, frozenset())] * width)
        return cls(rows)

    def at(self, column, row):
        return self.rows[row - 1][column - 1]

    def text(self, row, column=1, length=None):
        cells = self.rows[row - 1][column - 1:]
        if length is not None:
            cells = cells[:length]
        return "".join(c.ch for c in cells)

    def lines(self):
        return ["".join(c.ch for c in row) for row in self.rows]

    def dump(self):
        return "\n".join("%2d|%s|" % (r + 1, line) for r, line in enumerate(self.lines()))

    def cropped(self, width, height):
        return Screen([row[:width] for row in self.rows[:height]])


def screen_differences(got, want, region=None, limit=12):
    """Cells of `region` (x1, y1, x2, y2; all of `want` if None) where `got`
    does not show `want`, as readable lines."""
    x1, y1, x2, y2 = region or (1, 1, want.width, want.height)
    out = []
    for row in range(y1, y2 + 1):
        for column in range(x1, x2 + 1):
            if row > got.height or column > got.width:
                out.append("(%d,%d): outside the pane" % (column, row))
                continue
            g, w = got.at(column, row), want.at(column, row)
            if not looks_match(g, w):
                out.append("(%d,%d): shows %s, want %s" % (column, row, describe_look(g),
                                                           describe_look(w)))
    if len(out) > limit:
        out = out[:limit] + ["... %d more" % (len(out) - limit)]
    return out


# ---------------------------------------------------------------------------
# The usage-log record and a model of the screens the program draws.

class UsageLog:
    """The 71-byte record of TIMELOG.BBS."""

    SIZE = 71

    def __init__(self, data=None):
        data = bytes(data) if data is not None else bytes(self.SIZE)
        assert len(data) >= self.SIZE
        self.log_start_length = data[0]
        self.log_start_chars = bytearray(data[1:9])
        self.hour_minutes = list(struct.unpack_from("<24H", data, 9))
        self.tail_words = list(struct.unpack_from("<7H", data, 57))

    def encode(self):
        return (bytes([self.log_start_length]) + bytes(self.log_start_chars)
                + struct.pack("<24H", *self.hour_minutes) + struct.pack("<7H", *self.tail_words))

    def log_start(self):
        return bytes(self.log_start_chars[:min(self.log_start_length, 8)])

    def set_log_start(self, text):
        data = text.encode("latin-1") if isinstance(text, str) else bytes(text)
        data = data[:8]
        self.log_start_length = len(data)
        self.log_start_chars[:len(data)] = data

    def copy(self):
        return UsageLog(self.encode())


def typical_log():
    """The log of the typical run: started 10-01-90, read on 10-15-90 (14 days,
    42 minutes a level): hour 0 at 420 minutes (level 10), hour 1 empty,
    hour 2 at level 1, hour 3 at 19, hour 4 full."""
    log = UsageLog()
    log.set_log_start("10-01-90")
    log.hour_minutes[0] = 420
    log.hour_minutes[2] = 42
    log.hour_minutes[3] = 798
    log.hour_minutes[4] = 840
    log.tail_words = [1, 2, 3, 4, 5, 6, 65535]
    return log


_MONTH_LENGTH = [0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]
_NUMBER = re.compile(rb"^ *[+-]?(?:[0-9]+|\$[0-9A-Fa-f]+)$")


def _to_number(piece):
    if not _NUMBER.match(piece):
        return 0
    text = piece.strip(b" ").decode()
    sign = -1 if text.startswith("-") else 1
    text = text.lstrip("+-")
    value = int(text[1:], 16) if text.startswith("$") else int(text)
    value = (sign * value) & 0xFFFF
    return value - 0x10000 if value >= 0x8000 else value


def _first(text, n):
    return text[:n]


def _last(text, n):
    return text[-n:] if len(text) > n else text


def date_numbers(text):
    return (_to_number(_first(text, 2)), _to_number(_first(_last(text, 5), 2)),
            _to_number(_last(text, 2)))


def count_days(end, start):
    """Days from the date text `start` to `end`, for a start not after the
    end, a start month of 0 (not a number) to 12, and counts that fit."""
    m, d, y = date_numbers(start)
    M, D, Y = date_numbers(end)
    if m < 0 or m > 12:
        m = 0
    if y > Y:
        Y += 100
    if (y, m, d) > (Y, M, D):
        raise NotImplementedError("a start after the end")
    n = 0
    while y != Y:
        n += 1 if m == 0 else _MONTH_LENGTH[m] - d + 1
        d, m = 1, m + 1
        if m == 13:
            m, y = 1, y + 1
        while m != 1:
            n += _MONTH_LENGTH[m]
            m += 1
            if m == 13:
                m, y = 1, y + 1
    while m != M:
        n += 1 if m == 0 else _MONTH_LENGTH[m] - d + 1
        d, m = 1, m + 1
    while d != D:
        d += 1
        n += 1
    return min(n, 32767)


def date_text(year, month, day):
    return ("%02d-%02d-%02d" % (month, day, year % 100)).encode()


def display_date(text):
    return _first(_last(text, 5), 2) + b"-" + _first(text, 2) + b"-" + _last(text, 2)


class PcScreen:
    """80 x 25 cells of a code page 437 byte and an attribute byte."""

    def __init__(self):
        self.cells = [[(0x20, NORMAL_ATTRIBUTE)] * COLUMNS for _ in range(ROWS)]

    def copy(self):
        other = PcScreen()
        other.cells = [list(row) for row in self.cells]
        return other

    def put(self, column, row, fg, bg, text):
        data = cp437_bytes(text) if isinstance(text, str) else bytes(text)
        for i, code in enumerate(data):
            self.cells[row - 1][column - 1 + i] = (code, bg * 16 + fg)

    def open_window(self, x1, y1, x2, y2, fg, bg):
        """A single-line frame with its dark grey shadow; gives back what it
        covered, for close_window."""
        saved = [(r, c, self.cells[r - 1][c - 1])
                 for r in range(y1, y2 + 2) for c in range(x1 - 1, x2 + 1)]
        for r in range(y1, y2 + 1):
            for c in range(x1, x2 + 1):
                top, bottom, left, right = r == y1, r == y2, c == x1, c == x2
                ch = " "
                if top and left:
                    ch = "┌"
                elif top and right:
                    ch = "┐"
                elif bottom and left:
                    ch = "└"
                elif bottom and right:
                    ch = "┘"
                elif top or bottom:
                    ch = "─"
                elif left or right:
                    ch = "│"
                self.put(c, r, fg, bg, ch)
        for r in range(y1 + 1, y2 + 2):
            self.put(x1 - 1, r, 8, 0, "█")
        for c in range(x1, x2 - 1):
            self.put(c, y2 + 1, 8, 0, "█")
        return saved

    def close_window(self, saved):
        for r, c, cell in saved:
            self.cells[r - 1][c - 1] = cell

    def looks(self):
        """The Screen a terminal shows for these cells."""
        return Screen([[look_of_pc_cell(code, attr) for code, attr in row] for row in self.cells])


# The project's own texts on the status lines and in the help window.
MAKERS_MARK = "busyplot team 2026"
AUTHOR_CREDIT = "by the busyplot developers"
MAKERS_SIGNATURE = "Made with care by the busyplot team"

HOUR_LABELS = "    12 01 02 03 04 05 06 07 08 09 10 11 12 01 02 03 04 05 06 07 08 09 10 11"
STATUS_LINE = " F1 Help   F2 Save   F3 Edit   F10 Quit".ljust(60) + MAKERS_MARK + " "
EDIT_STATUS_LINE = " ESC / F10 Quit".ljust(60) + MAKERS_MARK + " "

HELP_LINES = [
    (5, " " * 8 + "BUSYPLOT v1.0 " + AUTHOR_CREDIT),
    (6, "                 released 26-09-1990"),
    (8, "  With this little proggie you can view and change the"),
    (9, "  usage graph from RA, Qbbs & Sbbs."),
    (11, "  When you are in editting mode, you can select the bar"),
    (12, "  you want to edit with the left and right cursor keys."),
    (13, "  With the up and down cursor keys you can control the"),
    (14, "  the value of the bar...."),
    (16, "  Well, that's it. Simple hu ?"),
    (18, " " * 11 + MAKERS_SIGNATURE),
]


def hour_label(hour):
    clock = hour % 12 or 12
    return "%02d" % clock


class Graph:
    """The program's state after start-up on a log and a date, and the graph
    screen it then shows."""

    def __init__(self, log, today=TYPICAL_TODAY):
        self.log = log.copy()
        self.today = date_text(*today)
        start = self.log.log_start()
        if start == self.today:
            m, d, y = date_numbers(start)
            if d > 1:
                self.log.set_log_start(start[:3] + b"%02d" % (d - 1) + start[-3:])
            else:
                m = m - 1 or 12
                y = y if m != 12 else (y - 1) % 100
                self.log.set_log_start(b"%02d-%02d-%02d" % (m, _MONTH_LENGTH[m], y))
        self.day_count = count_days(self.today, self.log.log_start())
        self.level_unit = 3 * self.day_count if self.day_count >= 1 else 0
        self.values_capped = False
        if 1 <= self.day_count <= 1092:
            capacity = 60 * self.day_count
            for h in range(24):
                if self.log.hour_minutes[h] > capacity:
                    self.log.hour_minutes[h] = capacity
                    self.values_capped = True

    def copy(self):
        return copy.deepcopy(self)

    def level(self, hour):
        return self.log.hour_minutes[hour] // self.level_unit if self.level_unit else 0

    def step(self, hour, direction):
        """Raises (+1) or lowers (-1) an hour one level, as edit mode does;
        False when refused."""
        level = self.level(hour)
        if not self.level_unit or (direction > 0 and level > 19) or (direction < 0 and level < 1):
            return False
        self.log.hour_minutes[hour] = (level + direction) * self.level_unit
        return True

    def draw(self, selected=None, label=None, edit=False):
        """The graph screen as a PcScreen; `selected` the hour index drawn in light blue,
        `label` the hour index whose label is light cyan, `edit` the edit
        status line."""
        s = PcScreen()
        s.put(4, 1, 14, 1, "   Percentage of hourly system usage for" + " " * 36)
        s.put(45, 1, 14, 1, display_date(self.log.log_start()))
        s.put(54, 1, 14, 1, "to")
        s.put(57, 1, 14, 1, display_date(self.today))
        s.put(66, 1, 14, 1, "(%d days)" % self.day_count)
        for r in range(2, 22):
            s.put(1, r, 10, 0, "%3d" % (100 - 5 * (r - 2)))
            s.put(4, r, 2, 0, "│")
        s.put(1, 22, 2, 0, "   └" + "─" * 71)
        s.put(1, 23, 10, 0, HOUR_LABELS)
        s.put(1, 24, 11, 0, "    Midnight                            Noon ")
        if edit:
            s.put(1, 25, 0, 7, EDIT_STATUS_LINE)
        else:
            s.put(1, 25, 0, 7, STATUS_LINE)
            if self.values_capped:
                s.put(55, 25, 0, 7, "*")
        for h in range(24):
            colour = 9 if h == selected else 4
            level = self.level(h)
            for r in range(2, 22):
                filled = level == 20 if r == 2 else level >= 22 - r
                s.put(5 + 3 * h, r, colour, 0, "██" if filled else "  ")
            if level < 1:
                s.put(5 + 3 * h, 21, colour, 0, "__")
        if label is not None:
            s.put(5 + 3 * label, 23, 11, 0, hour_label(label))
        return s


def help_window(under, closing_colour=14):
    """The help window over the PcScreen `under`."""
    s = under.copy()
    s.open_window(10, 3, 70, 19, 3, 1)
    s.put(36, 3, 3, 1, "┤ HELP ├")
    for row, text in HELP_LINES:
        s.put(12, row, closing_colour if row == 18 else 14, 1, text)
    return s


def save_window(under, press_any_key=True):
    """The save window at its end, progress bar all light shade."""
    s = under.copy()
    s.open_window(25, 5, 50, 11, 3, 1)
    for cell in range(1, 21):
        s.put(27 + cell, 9, 3, 1, "░")
    s.put(27, 7, 14, 1, "Now saving TIMELOG.BBS")
    if press_any_key:
        s.put(31, 11, 3, 1, "Press ANY key")
    return s


def exit_question(under):
    s = under.copy()
    s.open_window(22, 4, 50, 6, 14, 4)
    s.put(24, 5, 14, 4, "Graph is changed, SAVE ?")
    s.put(49, 5, 0, 7, "Y")
    return s


# ---------------------------------------------------------------------------
# Running busyplot in a tmux pane.

_faketime_preload = None

# Where distributions put libfaketime.
_FAKETIME_DIRS = ("/usr/lib/x86_64-linux-gnu/faketime", "/usr/lib/aarch64-linux-gnu/faketime",
                  "/usr/lib64/faketime", "/usr/lib/faketime", "/usr/local/lib/faketime")


def faketime_preload():
    """The libfaketime to preload. The library is used without the faketime
    wrapper, which runs the program as its child (reporting a signal death
    as exit code 1) and now and then fails to make its semaphore when many
    start at once; the wrapper is asked only where the library is not in a
    usual place."""
    global _faketime_preload
    if _faketime_preload is None:
        for directory in _FAKETIME_DIRS:
            path = os.path.join(directory, "libfaketime.so.1")
            if os.path.exists(path):
                _faketime_preload = path
                break
        else:
            for attempt in range(5):
                out = subprocess.run(["faketime", TYPICAL_DATE, "printenv", "LD_PRELOAD"],
                                     capture_output=True, text=True)
                if out.returncode == 0:
                    _faketime_preload = out.stdout.strip()
                    break
            else:
                raise RuntimeError("no libfaketime: %s" % out.stderr.strip())
    return _faketime_preload


def fake_date_env(date, frozen=False):
    """The environment of a run on `date`; with `frozen`, a clock that stands
    still (every clock, the one that times waits too). A sanitizer build's runtime
    would refuse to start behind the preloaded library unless told not to
    check the order, and would take the crash signals the tests send for
    its own reports instead of leaving them to the program."""
    asan = os.environ.get("ASAN_OPTIONS", "")
    asan = (asan + ":" if asan else "") + (
        "verify_asan_link_order=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
        "handle_sigill=0:handle_abort=0")
    return {"LD_PRELOAD": faketime_preload(), "FAKETIME": date if frozen else "@" + date,
            "FAKETIME_DONT_FAKE_MONOTONIC": "0" if frozen else "1", "TZ": "UTC",
            "ASAN_OPTIONS": asan}


def shell_quote(s):
    return "'" + s.replace("'", "'\\''") + "'"


_RUN_SCRIPT = """\
cd {dir} || exit 99
ulimit -c 0
cat prelude
stty -g > stty.before
tmux wait-for go-{socket}
sh -c 'echo $$ > pid.new && mv pid.new pid && exec "$@"' sh env {env} {program}
echo $? > rc.new
stty -g > stty.after
mv rc.new rc
exec sleep 100000
"""

_MODES = ("cursor_flag mouse_any_flag mouse_button_flag mouse_standard_flag mouse_sgr_flag "
          "mouse_all_flag wrap_flag keypad_cursor_flag keypad_flag insert_flag alternate_on")

_pane_count = 0


class Pane:
    """One tmux server with one pane of the given size, running busyplot in
    `directory` once start() is called."""

    def __init__(self, directory, width=COLUMNS, height=ROWS, prelude=b"", date=TYPICAL_DATE,
                 record_output=False, frozen_clock=False):
        global _pane_count
        _pane_count += 1
        self.socket = "busyplot-acc-%d-%d" % (os.getpid(), _pane_count)
        self.dir = directory
        self.width, self.height = width, height
        self.prelude = prelude
        self.date = date
        self.frozen_clock = frozen_clock
        self.record_output = record_output
        self.started = False
        self.last_screen = None
        self._ended_at = None
        self.socket_path = None

    # -- tmux
    def tmux(self, *args, check=True):
        out = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "-u", *args],
                             capture_output=True, text=True)
        if check and out.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args), out.stderr.strip()))
        return out.stdout

    def start(self):
        with open(os.path.join(self.dir, "prelude"), "wb") as f:
            f.write(self.prelude)
        env = " ".join("%s=%s" % (k, shell_quote(v)) for k, v in fake_date_env(self.date, self.frozen_clock).items())
        script = _RUN_SCRIPT.format(dir=shell_quote(self.dir), socket=self.socket, env=env,
                                    program=shell_quote(PROGRAMS["busyplot"]))
        with open(os.path.join(self.dir, "run.sh"), "w") as f:
            f.write(script)
        self.tmux("new-session", "-d", "-s", "acc", "-x", str(self.width), "-y", str(self.height),
                  "sh " + shell_quote(os.path.join(self.dir, "run.sh")))
        self.started = True
        self.socket_path = self.display("#{socket_path}")
        self.tmux("set-option", "-g", "status", "off")
        self.tmux("set-option", "-g", "remain-on-exit", "on")
        self.resize(self.width, self.height)
        if self.record_output:
            self.tmux("pipe-pane", "-O", "-t", "acc", "cat >> " + shell_quote(self.path("output")))
        if self.prelude:
            want = self.prelude.decode("utf-8", "replace").split("\n")[0][:self.width]
            self.wait(lambda s: s.text(1).startswith(want), "the text printed before the run")
        self.tmux("wait-for", "-S", "go-" + self.socket)
        return self

    def kill(self):
        if self.started:
            self.tmux("kill-server", check=False)
            self.started = False
            # The server leaves its socket behind.
            if self.socket_path and os.path.basename(self.socket_path) == self.socket:
                try:
                    os.unlink(self.socket_path)
                except FileNotFoundError:
                    pass

    def path(self, name):
        return os.path.join(self.dir, name)

    def resize(self, width, height):
        self.width, self.height = width, height
        self.tmux("resize-window", "-t", "acc", "-x", str(width), "-y", str(height))

    # -- reading the pane
    def capture(self):
        text = self.tmux("capture-pane", "-p", "-e", "-N", "-t", "acc")
        self.last_screen = Screen.from_capture(text, self.width, self.height)
        return self.last_screen

    def plain_text(self):
        """The characters alone, as capture-pane gives them without escapes."""
        return self.tmux("capture-pane", "-p", "-t", "acc").split("\n")[:self.height]

    def display(self, fmt):
        return self.tmux("display-message", "-p", "-t", "acc", fmt).strip()

    def modes(self):
        values = self.display(" ".join("#{%s}" % m for m in _MODES.split())).split()
        return dict(zip(_MODES.split(), values))

    def cursor(self):
        x, y, flag = self.display("#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x), int(y), flag == "1"

    # Once busyplot has ended, the pane may still be reading its last bytes;
    # a wait goes on this long after the end, then fails without waiting out
    # the whole timeout.
    AFTER_END = 1.0

    def poll(self, look, done, timeout=TIMEOUT):
        """Calls look() until done(result) holds; gives (True, result), or
        (False, the last result) at the timeout."""
        deadline = time.monotonic() + timeout
        while True:
            result = look()
            if done(result):
                return True, result
            now = time.monotonic()
            if self.ended():
                deadline = min(deadline, self._ended_at + self.AFTER_END)
            if now > deadline:
                return False, result
            time.sleep(POLL_INTERVAL)

    def wait(self, predicate, what, timeout=TIMEOUT):
        """Polls the pane until predicate(screen) holds; fails with the
        last screen."""
        ok, screen = self.poll(self.capture, predicate, timeout)
        if not ok:
            raise AssertionError("timed out waiting for %s%s; the pane shows:\n%s"
                                 % (what, self._end_note(), screen.dump()))
        return screen

    def wait_screen(self, want, what, region=None, timeout=TIMEOUT):
        """Waits until the pane shows the Screen `want` (within `region`)."""
        ok, screen = self.poll(self.capture,
                               lambda s: not screen_differences(s, want, region), timeout)
        if not ok:
            diff = screen_differences(screen, want, region)
            raise AssertionError(
                "timed out waiting for %s%s; differences:\n  %s\nthe pane shows:\n%s\nwanted:\n%s"
                % (what, self._end_note(), "\n  ".join(diff), screen.dump(), want.dump()))
        return screen

    def _end_note(self):
        rc = self.exit_code()
        return "" if rc is None else " (busyplot ended with exit code %d)" % rc

    # -- input
    def keys(self, *names):
        self.tmux("send-keys", "-t", "acc", *names)

    def send_hex(self, data):
        self.tmux("send-keys", "-t", "acc", "-H", *["%02x" % b for b in data])

    # -- the process
    def pid(self):
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(self.path("pid")):
            if time.monotonic() > deadline:
                raise AssertionError("busyplot never started")
            time.sleep(POLL_INTERVAL)
        with open(self.path("pid")) as f:
            return int(f.read())

    def exit_code(self):
        try:
            with open(self.path("rc")) as f:
                code = int(f.read())
        except (FileNotFoundError, ValueError):
            return None
        if self._ended_at is None:
            self._ended_at = time.monotonic()
        return code

    def ended(self):
        return self.exit_code() is not None

    def wait_exit(self, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while not self.ended():
            if time.monotonic() > deadline:
                raise AssertionError("busyplot did not end; the pane shows:\n" + self.capture().dump())
            time.sleep(POLL_INTERVAL)
        return self.exit_code()

    def signal(self, signum):
        os.kill(self.pid(), signum)

    def tty_modes(self):
        with open(self.path("stty.before")) as f:
            before = f.read().strip()
        with open(self.path("stty.after")) as f:
            after = f.read().strip()
        return before, after

    def output(self):
        """What busyplot wrote to the pane so far (record_output only)."""
        try:
            with open(self.path("output"), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""


# ---------------------------------------------------------------------------
# Running busyplot in a pseudo-terminal of our own, to see every byte it
# writes, and a small terminal that replays those bytes.

class PtyRun:
    """busyplot on a pty of the given size in `directory`."""

    def __init__(self, directory, date=TYPICAL_DATE, columns=COLUMNS, rows=ROWS, term="xterm"):
        env = dict(os.environ, TERM=term, **fake_date_env(date))
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(directory)
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
                os.execve(PROGRAMS["busyplot"], ["busyplot"], env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.data = bytearray()
        self.eof = False
        self.status = None
        self.columns, self.rows = columns, rows
        self.emulator = Emulator(columns, rows)

    def _read_some(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:  # EIO: the program has gone and closed the pty
            chunk = b""
        if chunk:
            self.data += chunk
        else:
            self.eof = True

    def read_until(self, predicate, what, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while not predicate(bytes(self.data)):
            if self.eof or time.monotonic() > deadline:
                raise AssertionError("%s waiting for %s; busyplot wrote %d bytes:\n%r"
                                     % ("end of output" if self.eof else "timed out", what,
                                        len(self.data), bytes(self.data[-2000:])))
            self._read_some(POLL_INTERVAL)

    def screen(self):
        """What a terminal shows after the bytes read so far (replayed from
        the start, so that no sequence is cut between two reads)."""
        self.emulator = Emulator(self.columns, self.rows)
        self.emulator.feed(self.data)
        return self.emulator.screen()

    def wait_screen(self, want, what, timeout=TIMEOUT):
        try:
            self.read_until(lambda _: not screen_differences(self.screen(), want), what, timeout)
        except AssertionError as e:
            raise AssertionError("%s\nreplayed:\n%s\nwanted:\n%s\nproblems: %s" % (
                e, self.screen().dump(), want.dump(), self.emulator.problems)) from None

    def read_to_end(self, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while not self.eof:
            if time.monotonic() > deadline:
                raise AssertionError("busyplot did not end")
            self._read_some(POLL_INTERVAL)
        return self.wait()

    def send(self, data):
        os.write(self.fd, data)

    def hang_up(self):
        """Closes our side of the pty, as a terminal window that is closed."""
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1
            self.eof = True

    def wait(self, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = (128 + os.WTERMSIG(status) if os.WIFSIGNALED(status)
                               else os.WEXITSTATUS(status))
            elif time.monotonic() > deadline:
                raise AssertionError("busyplot did not end")
            else:
                time.sleep(POLL_INTERVAL)
        self.hang_up()
        return self.status

    def kill(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.wait()
        self.hang_up()


_CSI = re.compile(r"\x1b\[([0-?]*)([ -/]*)([@-~])")


class Emulator:
    """Enough of a terminal to replay what the frame writer sends: printable
    characters, CR, LF, BS, CSI sequences (moves, erase, SGR, modes) and
    ESC 7 / ESC 8 / ESC = / ESC >. Everything else it meets is a problem;
    problems are listed, never skipped silently."""

    def __init__(self, columns=COLUMNS, rows=ROWS):
        self.columns, self.rows = columns, rows
        blank = Look(" ", None, None, frozenset())
        self.grid = [[blank] * columns for _ in range(rows)]
        self.row = self.column = 1
        self.pending_wrap = False
        self.pen = _Pen()
        self.saved = (1, 1, None)
        self.modes = {"cursor": True, "wrap": True, "keypad": False, "cursor_keys": False,
                      "mouse": set(), "alternate": False}
        self.problems = []
        self.unhandled = []

    def screen(self):
        return Screen([list(row) for row in self.grid])

    def _problem(self, text, i):
        self.problems.append("%s at character %d: %r" % (text, i, self._text[max(0, i - 20):i + 20]))

    def feed(self, data):
        try:
            text = bytes(data).decode("utf-8")
        except UnicodeDecodeError as e:
            self.problems.append("not UTF-8: %s" % e)
            text = bytes(data).decode("utf-8", "replace")
        self._text = text
        i = 0
        while i < len(text):
            ch = text[i]
            code = ord(ch)
            if ch == "\x1b":
                m = _CSI.match(text, i)
                if m:
                    self._csi(m.group(1), m.group(2), m.group(3), i)
                    i = m.end()
                    continue
                following = text[i + 1:i + 2]
                if following in ("7", "8", "=", ">"):
                    self._esc(following)
                    i += 2
                    continue
                self._problem("ESC not starting a well-formed sequence", i)
            elif ch == "\r":
                self.column, self.pending_wrap = 1, False
            elif ch == "\n":
                self._line_feed(i)
            elif ch == "\b":
                self.column, self.pending_wrap = max(1, self.column - 1), False
            elif code < 0x20 or code == 0x7F:
                self._problem("control character 0x%02X" % code, i)
            elif 0x80 <= code <= 0x9F:
                self._problem("C1 control U+%04X" % code, i)
            else:
                self._print(ch, i)
            i += 1

    def _line_feed(self, i):
        self.pending_wrap = False
        if self.row == self.rows:
            self._problem("line feed on the last row scrolls", i)
            self.grid = self.grid[1:] + [[Look(" ", None, None, frozenset())] * self.columns]
        else:
            self.row += 1

    def _print(self, ch, i):
        if self.pending_wrap:
            self.pending_wrap = False
            self.column = 1
            self._line_feed(i)
        self.grid[self.row - 1][self.column - 1] = Look(ch, self.pen.fg, self.pen.bg,
                                                       frozenset(self.pen.attrs))
        if self.column < self.columns:
            self.column += 1
        elif self.modes["wrap"]:
            self.pending_wrap = True

    def _esc(self, final):
        if final == "7":
            pen = _Pen()
            pen.fg, pen.bg, pen.attrs = self.pen.fg, self.pen.bg, set(self.pen.attrs)
            self.saved = (self.row, self.column, pen)
        elif final == "8":
            self.row, self.column, pen = self.saved
            if pen is not None:
                self.pen = pen
            self.pending_wrap = False
        else:
            self.modes["keypad"] = final == "="

    def _erase(self, row, first, last):
        blank = Look(" ", None, self.pen.bg, frozenset())
        for c in range(first, last + 1):
            self.grid[row - 1][c - 1] = blank

    def _csi(self, params, intermediates, final, i):
        private = params.startswith("?")
        numbers = [int(p) if p.isdigit() else 0 for p in params.lstrip("?").split(";")] \
            if params.lstrip("?") else []
        n = numbers[0] if numbers and numbers[0] > 0 else 1
        if intermediates:
            self.unhandled.append(params + intermediates + final)
            return
        if final == "m" and not private:
            self.pen.apply(params)
            return
        self.pending_wrap = False
        if final in "Hf" and not private:
            row = numbers[0] if numbers and numbers[0] else 1
            column = numbers[1] if len(numbers) > 1 and numbers[1] else 1
            self.row, self.column = min(row, self.rows), min(column, self.columns)
        elif final == "A":
            self.row = max(1, self.row - n)
        elif final == "B":
            self.row = min(self.rows, self.row + n)
        elif final == "C":
            self.column = min(self.columns, self.column + n)
        elif final == "D":
            self.column = max(1, self.column - n)
        elif final == "G":
            self.column = min(self.columns, n)
        elif final == "d":
            self.row = min(self.rows, n)
        elif final == "J" and not private:
            mode = numbers[0] if numbers else 0
            if mode == 2 or mode == 3:
                for r in range(1, self.rows + 1):
                    self._erase(r, 1, self.columns)
            elif mode == 0:
                self._erase(self.row, self.column, self.columns)
                for r in range(self.row + 1, self.rows + 1):
                    self._erase(r, 1, self.columns)
            else:
                self.unhandled.append(params + final)
        elif final == "K" and not private:
            mode = numbers[0] if numbers else 0
            first, last = {0: (self.column, self.columns), 1: (1, self.column),
                           2: (1, self.columns)}.get(mode, (1, 0))
            self._erase(self.row, first, last)
        elif final == "X":
            self._erase(self.row, self.column, min(self.columns, self.column + n - 1))
        elif final in "hl" and private:
            on = final == "h"
            for mode in numbers:
                if mode == 25:
                    self.modes["cursor"] = on
                elif mode == 7:
                    self.modes["wrap"] = on
                elif mode == 1:
                    self.modes["cursor_keys"] = on
                elif mode in (1000, 1002, 1003, 1005, 1006, 1015):
                    (self.modes["mouse"].add if on else self.modes["mouse"].discard)(mode)
                elif mode in (47, 1047, 1049):
                    self.modes["alternate"] = on
                else:
                    self.unhandled.append(params + final)
        elif final == "]":
            pass  # the Linux console's bell pitch and length
        else:
            self.unhandled.append(params + final)


class TerminalTest(unittest.TestCase):
    """A scenario: a fresh temporary directory and panes that are killed at
    its end."""

    maxDiff = None

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="busyplot-acc-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def pane(self, **kwargs):
        pane = Pane(self.dir, **kwargs)
        self.addCleanup(pane.kill)
        return pane

    def log_path(self):
        return os.path.join(self.dir, "TIMELOG.BBS")

    def write_log(self, data):
        data = data.encode() if isinstance(data, UsageLog) else bytes(data)
        with open(self.log_path(), "wb") as f:
            f.write(data)

    def read_log(self):
        with open(self.log_path(), "rb") as f:
            return f.read()

    def start_graph(self, log=None, **pane_args):
        """Writes the log (the typical one unless given), starts busyplot in a
        pane and waits for the whole graph; gives the pane and the Graph."""
        log = log or typical_log()
        self.write_log(log.encode())
        graph = Graph(log)
        pane = self.pane(**pane_args).start()
        pane.wait_screen(graph.draw().looks(), "the graph screen")
        return pane, graph

    @staticmethod
    def help_looks(under):
        """The help window over `under` with its closing line in any colour."""
        screen = help_window(under).looks()
        screen.rows[17] = [Look(c.ch, ANY, c.bg, c.attrs) for c in screen.rows[17]]
        return screen

    def wait_help(self, pane, under, what="the help window"):
        """Waits for the help window over the PcScreen `under`, its closing
        line in any of the colours it takes."""
        variants = [help_window(under, colour).looks() for colour in (14, 15, 3)]
        return pane.wait(lambda s: any(not screen_differences(s, v) for v in variants), what)

    # The states in which the program waits for a key, each reached from the
    # typical graph by keys that raise hour 0 where the state needs a change.
    STATES = ("main loop", "edit mode", "help window", "save window", "exit question")

    def enter_state(self, pane, graph, state):
        """Brings a pane that shows the typical graph into `state`; gives the
        bytes TIMELOG.BBS must hold if the run ends there, the cursor
        (column, row) at which the program writes a line, and the Screen
        shown."""
        old = self.read_log()
        raised = graph.copy()
        raised.step(0, +1)
        if state == "main loop":
            return old, (1, 1), graph.draw().looks()
        if state == "edit mode":
            pane.keys("F3", "Up")
            want = raised.draw(selected=0, label=0, edit=True).looks()
            pane.wait_screen(want, "edit mode with hour 0 raised")
            return old, (1, 1), want
        if state == "help window":
            pane.keys("F1")
            want = self.help_looks(graph.draw())
            pane.wait_screen(want, "the help window")
            return old, (1, 1), want
        pane.keys("F3", "Up", "Escape")
        pane.wait_screen(raised.draw(label=0).looks(), "the graph after raising hour 0")
        if state == "save window":
            pane.keys("F2")
            want = save_window(raised.draw(label=0)).looks()
            pane.wait_screen(want, "the save window")
            return raised.log.encode(), (1, 1), want
        if state == "exit question":
            pane.keys("F10")
            want = exit_question(raised.draw(label=0)).looks()
            pane.wait_screen(want, "the exit question")
            return old, (49, 5), want
        raise ValueError(state)

    # -- checks shared by the scenarios
    RESTORED_MODES = {"cursor_flag": "1", "mouse_any_flag": "0", "mouse_button_flag": "0",
                      "mouse_standard_flag": "0", "mouse_sgr_flag": "0", "mouse_all_flag": "0",
                      "wrap_flag": "1", "keypad_cursor_flag": "0", "keypad_flag": "0",
                      "insert_flag": "0", "alternate_on": "0"}

    def assert_modes_restored(self, pane):
        """After the end: the cursor shown, no mouse reporting, auto-wrap on,
        no keypad or alternate screen, the tty's modes as before the run."""
        want = self.RESTORED_MODES
        ok, modes = pane.poll(pane.modes, lambda m: all(m.get(k) == v for k, v in want.items()))
        wrong = {k: modes.get(k) for k in want if modes.get(k) != want[k]}
        self.assertEqual(wrong, {}, "pane modes after the end (want %s); the pane shows:\n%s"
                         % ({k: want[k] for k in wrong}, pane.capture().dump()))
        before, after = pane.tty_modes()
        self.assertEqual(after, before, "the tty's modes (stty -g) were not restored")

    def assert_cleared(self, pane):
        """The pane all blank in the default background, the cursor at the
        top left."""
        blank = Look(" ", ANY, None, frozenset())

        def not_blank(screen):
            return [(c, r) for r in range(1, screen.height + 1)
                    for c in range(1, screen.width + 1) if not looks_match(screen.at(c, r), blank)]

        ok, screen = pane.poll(pane.capture, lambda s: not not_blank(s))
        self.assertEqual(not_blank(screen)[:5], [], "the pane is not cleared:\n" + screen.dump())
        x, y, _ = pane.cursor()
        self.assertEqual((x, y), (0, 0), "cursor after the final clear")

    def assert_exit(self, pane, code):
        rc = pane.wait_exit()
        self.assertEqual(rc, code, "exit code; the pane shows:\n" + pane.capture().dump())

    def quit_with_f10(self, pane):
        """F10 in the main loop with nothing to ask: the normal end."""
        pane.keys("F10")
        self.assert_exit(pane, 0)
        self.assert_cleared(pane)
        self.assert_modes_restored(pane)


def need_tools(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        sys.exit(SKIP_EXIT_CODE)


def main(tools=("tmux", "faketime")):
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--busyplot", default=os.environ.get("BUSYPLOT"))
    parser.add_argument("--make-sample-log", default=os.environ.get("MAKE_SAMPLE_LOG"))
    args, rest = parser.parse_known_args()
    if not args.busyplot or not os.access(args.busyplot, os.X_OK):
        sys.exit("give the built program as --busyplot PATH (or BUSYPLOT=PATH)")
    PROGRAMS["busyplot"] = os.path.abspath(args.busyplot)
    if args.make_sample_log:
        PROGRAMS["make_sample_log"] = os.path.abspath(args.make_sample_log)
    need_tools(*tools)
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)

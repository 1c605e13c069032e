"""A terminal's screen as the tests read it: cells of a character, a
foreground and a background colour (ANSI numbers, None for the terminal's
default) and other SGR attributes; code page 437 as the PC shows it; a
reader of captures with SGR escapes; and the comparison of a screen with the
one wanted, cell by cell.

Coordinates are 1-based, column 1..80 and row 1..25, as on the PC."""

import re
from collections import namedtuple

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
# (0..7 normal, 8..15 bright); None is the terminal's default. The PC screen
# is black: once the program has cleared the terminal, a cell in the
# console's normal colours (0x07) is grey on black like any other.

_PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]
NORMAL_ATTRIBUTE = 0x07
ANY = "any"  # a blank's foreground, which nobody can see


def ansi_of_pc(colour):
    return _PC_TO_ANSI[colour & 7] + (8 if colour & 8 else 0)


# What a terminal cell shows: its character, foreground and background
# (None: the terminal's default), and any other SGR attributes set.
Look = namedtuple("Look", "ch fg bg attrs")


def look_of_pc_cell(code, attribute, cleared=True):
    """cleared: the program has cleared the terminal; before that (and in
    the run's last clear) the normal colours are the terminal's own."""
    ch = CP437[code]
    if attribute == NORMAL_ATTRIBUTE and not cleared:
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


class Pen:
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
        pen = Pen()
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

    def on_terminal(self, width, height):
        """What a terminal of width x height shows of this 25-row screen: its
        top left, except that exactly 24 rows show rows 1 to 23 and then the
        key line (row 25) in place of row 24."""
        if height == 24 and self.height == 25:
            return Screen([row[:width] for row in self.rows[:23] + self.rows[24:]])
        return self.cropped(width, height)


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



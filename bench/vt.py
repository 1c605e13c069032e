"""A small terminal emulator for the benchmark: it applies the bytes the
program writes (UTF-8 glyphs, CR, LF, BS, CUP and the relative moves, SGR,
ED, EL, ECH and REP in the current background, DECSC/DECRC, cursor
visibility) to an 80 x 25 grid, so that the changes a step made to the
screen can be seen cell by cell. A cell may be unknown: what a garbled or
resized terminal shows."""

import re

COLUMNS, ROWS = 80, 25
DEFAULT = (-1, -1)  # the terminal's default foreground and background

CSI = re.compile(rb"\x1b\[([\x30-\x3f]*)([\x20-\x2f]*)([\x40-\x7e])")


UNKNOWN = None  # the glyph of a cell whose look is not known


class Cell:
    __slots__ = ("ch", "fg", "bg")

    def __init__(self, ch=" ", fg=-1, bg=-1):
        self.ch, self.fg, self.bg = ch, fg, bg

    def look(self):
        # A blank shows only its background.
        if self.ch == " ":
            return (" ", None, self.bg)
        return (self.ch, self.fg, self.bg)


class Terminal:
    def __init__(self, columns=COLUMNS, rows=ROWS):
        self.columns, self.rows = columns, rows
        self.grid = [[Cell() for _ in range(columns)] for _ in range(rows)]
        self.x = self.y = 0
        self.fg = self.bg = -1
        self.bold = False
        self.saved = (0, 0)
        self.cursor_visible = True
        self.mouse = False
        self.shape = ""
        self.pending = b""
        self.last = None  # the glyph REP repeats, None when it may not
        # The last glyph went into the last column: where the cursor is
        # then differs between terminals.
        self.wrap_pending = False

    def forget(self):
        """The terminal may show anything now."""
        for row in self.grid:
            for cell in row:
                cell.ch = UNKNOWN

    def resize(self, columns, rows):
        self.columns, self.rows = columns, rows
        self.grid = [[Cell() for _ in range(columns)] for _ in range(rows)]
        self.forget()
        self.x, self.y = min(self.x, columns - 1), min(self.y, rows - 1)

    def put(self, ch):
        if self.x < self.columns and self.y < self.rows:
            self.grid[self.y][self.x] = Cell(ch, self.fg, self.bg)
        # Auto-wrap is off: the cursor stays in the last column.
        self.wrap_pending = self.x >= self.columns - 1
        self.x = min(self.x + 1, self.columns - 1)
        self.last = ch

    def erase(self, y, first, last):
        for x in range(first, min(last, self.columns)):
            self.grid[y][x] = Cell(" ", self.fg, self.bg)

    def looks(self):
        return [[c.look() for c in row] for row in self.grid]

    def text(self):
        return "\n".join("".join(c.ch for c in row) for row in self.grid)

    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        i = 0
        n = len(data)
        while i < n:
            b = data[i]
            if b != 0x1B and b < 0x20 or b == 0x1B and i + 1 < n and data[i + 1] != ord("["):
                self.last = None
                self.wrap_pending = False
            if b == 0x1B:
                if i + 1 >= n:
                    self.pending = data[i:]
                    return
                nxt = data[i + 1]
                if nxt == ord("["):
                    m = CSI.match(data, i)
                    if not m:
                        self.pending = data[i:]
                        return
                    self.csi(m.group(1).decode(), m.group(2).decode(), m.group(3).decode())
                    i = m.end()
                    continue
                if nxt == ord("7"):
                    self.saved = (self.x, self.y)
                elif nxt == ord("8"):
                    self.x, self.y = self.saved
                i += 2
                continue
            if b == 0x0D:
                self.x = 0
            elif b == 0x0A:
                self.y = min(self.y + 1, self.rows - 1)
            elif b == 0x08:
                self.x = max(self.x - 1, 0)
            elif b == 0x07:
                pass
            elif b >= 0x20:
                length = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                if i + length > n:
                    self.pending = data[i:]
                    return
                self.put(data[i:i + length].decode("utf-8", "replace"))
                i += length
                continue
            i += 1

    def csi(self, params, inter, final):
        rep, self.last = self.last, None
        if final not in "mb":
            self.wrap_pending = False
        if params.startswith("?"):
            modes = params[1:].split(";")
            if final in "hl" and "25" in modes:
                self.cursor_visible = final == "h"
            if final in "hl" and "1000" in modes:
                self.mouse = final == "h"
            return
        if inter == " " and final == "q":
            self.shape = params
            return
        if inter:
            return
        p = [int(v) if v else None for v in params.split(";")] if params else []

        def arg(k, default):
            return p[k] if len(p) > k and p[k] is not None else default

        if final in "Hf":
            self.y = min(max(arg(0, 1), 1), self.rows) - 1
            self.x = min(max(arg(1, 1), 1), self.columns) - 1
        elif final == "A":
            self.y = max(self.y - arg(0, 1), 0)
        elif final == "B":
            self.y = min(self.y + arg(0, 1), self.rows - 1)
        elif final == "C":
            self.x = min(self.x + arg(0, 1), self.columns - 1)
        elif final == "D":
            self.x = max(self.x - arg(0, 1), 0)
        elif final == "G":
            self.x = min(max(arg(0, 1), 1), self.columns) - 1
        elif final == "d":
            self.y = min(max(arg(0, 1), 1), self.rows) - 1
        elif final == "J":
            how = arg(0, 0)
            for y in range(self.rows):
                if how == 2 or (how == 0 and y > self.y) or (how == 1 and y < self.y):
                    self.erase(y, 0, self.columns)
            if how == 0:
                self.erase(self.y, self.x, self.columns)
            elif how == 1:
                self.erase(self.y, 0, self.x + 1)
        elif final == "K":
            how = arg(0, 0)
            first = self.x if how == 0 else 0
            last = self.x + 1 if how == 1 else self.columns
            self.erase(self.y, first, last)
        elif final == "X":
            self.erase(self.y, self.x, self.x + max(arg(0, 1), 1))
        elif final == "b" and rep is not None:
            for _ in range(max(arg(0, 1), 1)):
                self.put(rep)
        elif final == "m":
            self.sgr(p or [0])

    def sgr(self, p):
        for v in p:
            v = 0 if v is None else v
            if v == 0:
                self.fg = self.bg = -1
                self.bold = False
            elif 30 <= v <= 37:
                self.fg = v - 30
            elif 90 <= v <= 97:
                self.fg = v - 90 + 8
            elif v == 39:
                self.fg = -1
            elif 40 <= v <= 47:
                self.bg = v - 40
            elif 100 <= v <= 107:
                self.bg = v - 100 + 8
            elif v == 49:
                self.bg = -1

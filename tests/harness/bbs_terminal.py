"""A board caller's terminal, as ANSI.SYS and the BBS terminals after it
are: code page 437 bytes, the ANSI-BBS sequences (CSI cursor moves, SGR
with bold for the bright colours, ED 2, EL, cursor show and hide, the
cursor-position report), writing the last column moves to the next row at
once (on the last row the screen scrolls). Anything else it meets is a
problem, listed."""

import re

from .screen_model import CP437

_CSI = re.compile(rb"\x1b\[(\??)([0-9;]*)([A-Za-z])")
# PC colour numbers of the ANSI ones.
_PC_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


class BbsTerminal:
    def __init__(self, columns=80, rows=25):
        self.columns, self.rows = columns, rows
        self.grid = [[(" ", 7, 0)] * columns for _ in range(rows)]
        self.row = self.column = 1
        self.fg, self.bg, self.bold = 7, 0, False
        self.cursor_shown = True
        self.problems = []
        self.reports_asked = 0
        self.scrolled = 0

    def feed(self, data):
        i = 0
        while i < len(data):
            b = data[i]
            if b == 0x1B:
                m = _CSI.match(data, i)
                if not m:
                    self.problems.append("ESC not a CSI sequence: %r" % data[i:i + 8])
                    i += 1
                    continue
                self._csi(m.group(1), m.group(2).decode(), m.group(3).decode())
                i = m.end()
                continue
            if b == 0x0D:
                self.column = 1
            elif b == 0x0A:
                self._line_feed()
            elif b == 0x08:
                self.column = max(1, self.column - 1)
            elif b < 0x20 or b == 0x7F:
                self.problems.append("control byte 0x%02X" % b)
            else:
                self._print(CP437[b])
            i += 1

    def _line_feed(self):
        if self.row == self.rows:
            self.scrolled += 1
            self.grid = self.grid[1:] + [[(" ", 7, self.bg)] * self.columns]
        else:
            self.row += 1

    def _print(self, ch):
        fg = self.fg + (8 if self.bold else 0)
        self.grid[self.row - 1][self.column - 1] = (ch, fg, self.bg)
        if self.column < self.columns:
            self.column += 1
        else:
            self.column = 1
            self._line_feed()

    def _csi(self, private, params, final):
        numbers = [int(p) if p else 0 for p in params.split(";")] if params else []
        n = numbers[0] if numbers and numbers[0] > 0 else 1
        if private:
            if params == "25" and final in "hl":
                self.cursor_shown = final == "h"
            else:
                self.problems.append("private mode %s%s" % (params, final))
        elif final == "H":
            row = numbers[0] if numbers and numbers[0] else 1
            column = numbers[1] if len(numbers) > 1 and numbers[1] else 1
            self.row, self.column = min(row, self.rows), min(column, self.columns)
        elif final in "ABCD":
            dr, dc = {"A": (-n, 0), "B": (n, 0), "C": (0, n), "D": (0, -n)}[final]
            self.row = max(1, min(self.rows, self.row + dr))
            self.column = max(1, min(self.columns, self.column + dc))
        elif final == "m":
            self._sgr(numbers or [0])
        elif final == "J" and numbers == [2]:
            self.grid = [[(" ", 7, self.bg)] * self.columns for _ in range(self.rows)]
        elif final == "K" and numbers in ([], [0]):
            for c in range(self.column, self.columns + 1):
                self.grid[self.row - 1][c - 1] = (" ", 7, self.bg)
        elif final == "n" and numbers == [6]:
            self.reports_asked += 1
        else:
            self.problems.append("CSI %s%s" % (params, final))

    def _sgr(self, numbers):
        for v in numbers:
            if v == 0:
                self.fg, self.bg, self.bold = 7, 0, False
            elif v == 1:
                self.bold = True
            elif 30 <= v <= 37:
                self.fg = _PC_OF_ANSI[v - 30]
            elif 40 <= v <= 47:
                self.bg = _PC_OF_ANSI[v - 40]
            else:
                self.problems.append("SGR %d" % v)

    def differences(self, pc_screen, colours=True, rows=None, limit=12):
        """Cells where the terminal does not show the PcScreen (cells of code
        page 437 codes and PC attributes): its character, and for a glyph its
        foreground, for every cell its background. `rows` maps each terminal
        row to the screen row it shows (all 25 by default)."""
        out = []
        rows = rows or list(range(1, self.rows + 1))
        for trow, srow in enumerate(rows, 1):
            for column in range(1, self.columns + 1):
                code, attribute = pc_screen.cells[srow - 1][column - 1]
                ch = CP437[code]
                want = (ch, attribute & 15, (attribute >> 4) & 7)
                got = self.grid[trow - 1][column - 1]
                same = got[0] == want[0] and (not colours or (
                    got[2] == want[2] and (ch == " " or got[1] == want[1])))
                if not same:
                    out.append("(%d,%d): shows %r, want %r" % (column, trow, got, want))
        return out[:limit] + (["... %d more" % (len(out) - limit)] if len(out) > limit else [])

    def text(self, row):
        return "".join(c[0] for c in self.grid[row - 1])

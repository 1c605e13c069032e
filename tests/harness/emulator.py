"""Enough of a terminal to replay what busyplot writes, and to list every
byte it does not understand."""

import re

from .screen_model import COLUMNS, ROWS, Look, Pen, Screen

_CSI = re.compile(r"\x1b\[([0-?]*)([ -/]*)([@-~])")


class Emulator:
    """Enough of a terminal to replay what the frame writer sends: printable
    characters, CR, LF, BS, CSI sequences (moves, erase in the current
    background, REP right after a character, SGR, modes) and ESC 7 / ESC 8 /
    ESC = / ESC >. Everything else it meets is a problem;
    problems are listed, never skipped silently."""

    def __init__(self, columns=COLUMNS, rows=ROWS):
        self.columns, self.rows = columns, rows
        blank = Look(" ", None, None, frozenset())
        self.grid = [[blank] * columns for _ in range(rows)]
        self.row = self.column = 1
        self.pending_wrap = False
        self.pen = Pen()
        self.saved = (1, 1, None)
        self.modes = {"cursor": True, "wrap": True, "keypad": False, "cursor_keys": False,
                      "mouse": set(), "alternate": False}
        self.problems = []
        self.queries = []  # what the terminal was asked: DCS strings, device attributes
        self.unhandled = []
        self.last_printed = None  # what REP repeats, None right after anything else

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
            if ch < " ":
                m = _CSI.match(text, i) if ch == "\x1b" else None
                if not m:
                    self.last_printed = None
            if ch == "\x1b":
                m = _CSI.match(text, i)
                if m:
                    self._csi(m.group(1), m.group(2), m.group(3), i)
                    i = m.end()
                    continue
                following = text[i + 1:i + 2]
                end = text.find("\x1b\\", i + 2) if following == "P" else -1
                if end >= 0:  # a device control string (a query): shows nothing
                    self.queries.append(text[i + 1:end])
                    i = end + 2
                    continue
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
        self.last_printed = ch

    def _esc(self, final):
        if final == "7":
            pen = Pen()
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
        repeated, self.last_printed = self.last_printed, None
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
        if final == "b" and not private:
            if repeated is None:
                self._problem("REP after no character", i)
            for _ in range(n if repeated else 0):
                self._print(repeated, i)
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
                elif mode == 1036:
                    self.modes["meta_sends_escape"] = on
                elif mode in (47, 1047, 1049):
                    self.modes["alternate"] = on
                else:
                    self.unhandled.append(params + final)
        elif (final == "c" and not numbers) or (final == "n" and numbers in ([5], [6])):
            # device attributes, device status, cursor position
            self.queries.append(params + final)
        elif final in "sr" and private and numbers == [1036]:
            pass  # the question's Alt keys: XTSAVE, XTRESTORE of metaSendsEscape
        elif final == "]":
            pass  # the Linux console's bell pitch and length
        else:
            self.unhandled.append(params + final)



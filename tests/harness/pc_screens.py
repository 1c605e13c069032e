"""A model of what busyplot shows: the TIMELOG.BBS record, the PC screen of
code page 437 bytes and attribute bytes, and the screens the program draws
(the graph, the help and save windows, the exit question), drawn as the
program's documented layout says."""

import copy
import struct

from .calendar_model import count_days, date_text, display_date, stepped_back
from .screen_model import COLUMNS, NORMAL_ATTRIBUTE, ROWS, Screen, cp437_bytes, look_of_pc_cell

TYPICAL_TODAY = (1990, 10, 15)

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

    def looks(self, cleared=True):
        """The Screen a terminal shows for these cells (cleared: after the
        program's first clear, where its normal colours are grey on black)."""
        return Screen([[look_of_pc_cell(code, attr, cleared) for code, attr in row]
                       for row in self.cells])


# The project's own texts on the status lines and in the help window.
MAKERS_MARK = "busyplot team 2026"
AUTHOR_CREDIT = "by the busyplot developers"
MAKERS_SIGNATURE = "Made with care by the busyplot team"

HOUR_LABELS = "    12 01 02 03 04 05 06 07 08 09 10 11 12 01 02 03 04 05 06 07 08 09 10 11"
STATUS_LINE = " F1 Help   F2 Save   F3 Edit   F10 Quit".ljust(60) + MAKERS_MARK + " "
EDIT_STATUS_LINE = " ESC / F10 Quit".ljust(60) + MAKERS_MARK + " "
DOOR_STATUS_LINE = " Q / ESC / F10 Back to the board".ljust(60) + MAKERS_MARK + " "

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
            self.log.set_log_start(stepped_back(start))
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

    def draw(self, selected=None, label=None, edit=False, door=False):
        """The graph screen as a PcScreen; `selected` the hour index drawn in light blue,
        `label` the hour index whose label is light cyan, `edit` the edit
        status line, `door` the one a board's caller sees."""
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
            s.put(1, 25, 0, 7, DOOR_STATUS_LINE if door else STATUS_LINE)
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



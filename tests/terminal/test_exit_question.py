"""The exit question after an edit: its window, the answer field with the
cursor on it and mouse reporting on only while it waits, and what each
answer (keys and mouse clicks) does to TIMELOG.BBS."""

import struct

import busyplot_terminal as bt
from harness.pc_screens import exit_question, save_window

# ESC [ < 0 ; 50 ; 5 M is a press of the left button at column 50, row 5 in
# SGR form, ... m its release; button 2 is the right one.
LEFT_CLICK = b"\x1b[<0;50;5M\x1b[<0;50;5m"
RIGHT_CLICK = b"\x1b[<2;50;5M\x1b[<2;50;5m"
# The wheel turned up, and a move with the left button held: no clicks.
WHEEL_AND_DRAG = b"\x1b[<64;50;5M\x1b[<32;51;5M"
# The older X10 form: ESC [ M, then 32 + button, 32 + column, 32 + row.
X10_LEFT_CLICK = b"\x1b[M" + bytes([32, 32 + 50, 32 + 5]) + b"\x1b[M" + bytes([35, 32 + 50, 32 + 5])

ANSWERS = [
    # name, what is sent (tmux key names and raw bytes), saved
    ("Y", "Y", True),
    ("y", "y", True),
    ("N", "N", False),
    ("Enter keeps Y", "Enter", True),
    ("ESC keeps Y", "Escape", True),
    ("Del then Enter", ["DC", "Enter"], False),
    ("a digit beeps, then n", ["7", "n"], False),
    ("left click", LEFT_CLICK, True),
    ("left click, X10 form", X10_LEFT_CLICK, True),
    ("right click", RIGHT_CLICK, True),
    ("wheel and drag do nothing, then N", [WHEEL_AND_DRAG, "N"], False),
    ("Backspace, Home, Left do nothing, then N", ["BSpace", "Home", "Left", "N"], False),
    ("plain S and blank beep, Enter keeps Y", ["S", "Space", "Enter"], True),
    # Alt-Enter is no key: never ESC (keep Y, save) and then Enter.
    ("Alt-Enter does nothing, then N", [b"\x1b\r", "N"], False),
    ("Alt-D then Enter", [b"\x1bd", "Enter"], False),
    # Alt-D as xterm and mlterm send it by default: "d" with bit 7 set.
    ("8-bit Alt-D then Enter", [b"\xc3\xa4", "Enter"], False),
    ("st's Delete then Enter", [b"\x1b[P", "Enter"], False),
    ("ESC ESC (GNU screen's Escape) keeps Y", b"\x1b\x1b", True),
]


class ExitQuestionTest(bt.TerminalTest):

    def test_answers(self):
        for name, answer, saved in ANSWERS:
            with self.subTest(name):
                self.setUp()
                self.answer_once(answer, saved)

    def answer_once(self, answer, saved):
        pane, graph = self.start_graph()
        old = self.read_log()
        raised = graph.copy()
        raised.step(1, +1)
        pane.keys("F3", "Right", "Up", "Escape")
        under = raised.draw(label=1)
        pane.wait_screen(under.looks(), "the graph with hour 1 raised")
        pane.keys("F10")
        screen = pane.wait_screen(exit_question(under).looks(), "the exit question")
        self.assertEqual(screen.text(5, 22, 29), "│ Graph is changed, SAVE ? Y│")
        self.assertEqual((screen.at(49, 5).fg, screen.at(49, 5).bg), (0, 7),
                         "field black on light grey")
        self.assertEqual(pane.cursor(), (48, 4, True), "cursor shown on the field")
        modes = pane.modes()
        self.assertEqual((modes["mouse_standard_flag"], modes["mouse_sgr_flag"]), ("1", "1"),
                         "mouse reporting while the question waits")

        for item in answer if isinstance(answer, list) else [answer]:
            if isinstance(item, bytes):
                pane.send_hex(item)
            else:
                pane.keys(item)
        if saved:
            question = exit_question(under)
            pane.wait_screen(save_window(question).looks(), "the save window over the question")
            modes = pane.modes()
            self.assertEqual((modes["cursor_flag"], modes["mouse_any_flag"],
                              modes["mouse_standard_flag"]), ("0", "0", "0"),
                             "cursor hidden and mouse off in the save window")
            pane.keys("Space")
        self.assert_exit(pane, 0)
        self.assert_cleared(pane)
        self.assert_modes_restored(pane)
        data = self.read_log()
        if saved:
            self.assertEqual(len(data), 71)
            self.assertEqual(struct.unpack_from("<H", data, 9 + 2 * 1)[0], 42, "hour 1 saved")
            self.assertEqual(data, raised.log.encode())
        else:
            self.assertEqual(data, old, "nothing saved")
        pane.kill()

    def test_no_question_without_a_change(self):
        pane, graph = self.start_graph()
        old = self.read_log()
        pane.keys("F3", "Right", "Escape")
        pane.wait_screen(graph.draw(label=1).looks(), "the graph after moving in edit mode")
        self.quit_with_f10(pane)
        self.assertEqual(self.read_log(), old)


if __name__ == "__main__":
    bt.main()

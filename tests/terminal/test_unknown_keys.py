"""Escape sequences that are no key of the program (keys with modifiers,
function keys it has no use for, paste markers, focus reports, Alt with a
letter) do nothing, in the main loop and in edit mode: none of their bytes
may reach the program as ESC and letters (a stray "D" would end the run, a
stray "C" or "A" would move or raise a bar)."""

import os

import busyplot_terminal as bt
from harness.pc_screens import Graph, typical_log

UNKNOWN = [
    ("Ctrl-Left", b"\x1b[1;5D"),
    ("Ctrl-Right", b"\x1b[1;5C"),
    ("Shift-Up", b"\x1b[1;2A"),
    ("Alt-Down", b"\x1b[1;3B"),
    ("Ctrl-F10", b"\x1b[21;5~"),
    ("Ctrl-Left, old SS3 form", b"\x1bO5D"),
    ("F5", b"\x1b[15~"),
    ("F11", b"\x1b[23~"),
    ("F12", b"\x1b[24~"),
    ("Shift-Tab", b"\x1b[Z"),
    ("focus in and out", b"\x1b[I\x1b[O"),
    ("bracketed paste", b"\x1b[200~xyz\x1b[201~"),
    ("Alt-x", b"\x1bx"),
    ("Alt-Shift-D", b"\x1bD"),
    ("Alt-[", b"\x1b[" + b"\x1b[1;5D"),
    ("rxvt Alt-Left", b"\x1b\x1b[D"),
]


class UnknownSequenceTest(bt.TerminalTest):

    def test_unknown_sequences_do_nothing(self):
        self.write_log(typical_log().encode())
        graph = Graph(typical_log())
        pane = self.pane(record_output=True).start()
        pane.wait_screen(graph.draw().looks(), "the graph")
        mtime = os.stat(self.log_path()).st_mtime_ns

        # Main loop: all of them, then Right (nothing here, but it would close
        # a window opened by mistake and move the selection of an edit mode
        # entered by mistake), then F3, which must start edit mode at bar 1.
        for _, data in UNKNOWN:
            pane.send_hex(data)
        pane.keys("Right", "F3")
        pane.wait_screen(graph.draw(selected=0, label=0, edit=True).looks(),
                         "edit mode at bar 1 after the unknown sequences in the main loop")
        output = pane.output()
        self.assertIn(b"Percentage", output, "the pane's output is recorded")
        for word in (b"HELP", b"saving"):
            self.assertNotIn(word, output, "a window opened in the main loop")
        self.assertEqual(os.stat(self.log_path()).st_mtime_ns, mtime, "TIMELOG.BBS was written")

        # Edit mode: each one, then Right, which must move the selection by one
        # and change nothing else.
        selected = 0
        for name, data in UNKNOWN:
            with self.subTest(name):
                pane.send_hex(data)
                pane.keys("Right")
                selected += 1
                pane.wait_screen(graph.draw(selected=selected, label=selected, edit=True).looks(),
                                 "bar %d selected after %s and Right" % (selected + 1, name))
        pane.keys("Escape")
        pane.wait_screen(graph.draw(label=selected).looks(), "the graph after edit mode")
        self.quit_with_f10(pane)
        self.assertEqual(self.read_log(), typical_log().encode())


if __name__ == "__main__":
    bt.main()

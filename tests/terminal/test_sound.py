"""Tones on a terminal: the bell rung for a refused step and at the end of a
save; on the Linux console its pitch and length set to the tone's first
(ESC [ 10 ; Hz ] ESC [ 11 ; ms ]) and put back to the defaults on every
ending. Read from a pty of the test's own, byte for byte."""

import os
import signal

import busyplot_terminal as bt
from harness.pc_screens import save_window

F2, F3, F10 = b"\x1bOQ", b"\x1bOR", b"\x1b[21~"
RIGHT, DOWN, ESC = b"\x1b[C", b"\x1b[B", b"\x1b"
BELL_DEFAULTS = b"\x1b[10]\x1b[11]"


def tone(hertz, milliseconds):
    return b"\x1b[10;%d]\x1b[11;%d]\x07" % (hertz, milliseconds)


class SoundTest(bt.TerminalTest):

    def run_with_tones(self, term):
        """Starts busyplot on a pty with TERM=`term`, refuses a step in edit
        mode and saves; gives the run, at "Press ANY key"."""
        run, graph = self.start_pty_graph(term=term)
        run.send(F3)
        run.wait_screen(graph.draw(selected=0, label=0, edit=True).looks(), "edit mode")
        run.send(RIGHT)
        run.wait_screen(graph.draw(selected=1, label=1, edit=True).looks(), "bar 2 selected")
        mark = len(run.data)
        run.send(DOWN)  # hour 1 is empty: refused
        run.read_until(lambda d: b"\x07" in d[mark:], "the bell of the refused step")
        run.send(ESC)
        run.wait_screen(graph.draw(label=1).looks(), "the graph after ESC")
        run.send(F2)
        run.wait_screen(save_window(graph.draw(label=1)).looks(), "the save window")
        return run

    def test_linux_console_sets_the_pitch_and_puts_it_back(self):
        for ending in ("F10", "SIGTERM", "SIGSEGV"):
            with self.subTest(ending):
                self.setUp()
                run = self.run_with_tones("linux")
                out = bytes(run.data)
                self.assertIn(tone(100, 50), out, "the refused step's tone")
                self.assertIn(tone(500, 100), out, "the save's tone")
                self.assertEqual(out.count(b"\x07"), 2, "bells: %r" % out)
                mark = len(run.data)
                if ending == "F10":
                    run.send(b" ")
                    run.send(F10)
                    self.assertEqual(run.read_to_end(), 0)
                else:
                    signum = getattr(signal, ending)
                    os.kill(run.pid, signum)
                    self.assertEqual(run.read_to_end(), 128 + signum)
                self.assertIn(BELL_DEFAULTS, bytes(run.data[mark:]),
                              "bell pitch and length put back at the end (%s)" % ending)

    def test_other_terminals_only_ring_the_bell(self):
        run = self.run_with_tones("xterm-256color")
        run.send(b" ")
        run.send(F10)
        self.assertEqual(run.read_to_end(), 0)
        out = bytes(run.data)
        self.assertEqual(out.count(b"\x07"), 2, "bells: %r" % out)
        self.assertNotIn(b"\x1b[10", out, "the Linux console's bell sequences")
        self.assertNotIn(b"\x1b[11", out)


if __name__ == "__main__":
    bt.main(tools=("faketime",))

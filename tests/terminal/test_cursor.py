"""The cursor's shape: hidden for the whole run but in the exit question's
answer field, where it is the PC's blinking underline; every ending gives
the terminal its own shape back. The Linux console, whose cursor is an
underline already and which would print the sequence, is sent no shape.
Read from a pty of the test's own, byte for byte."""

import os
import signal

import busyplot_terminal as bt

F10 = b"\x1b[21~"
UNDERLINE, OWN_SHAPE = b"\x1b[3 q", b"\x1b[0 q"


class CursorShapeTest(bt.TerminalTest):

    def start(self, term):
        return self.start_pty_graph(term=term)

    def ask(self, term):
        """Edits a bar and asks the exit question; gives the run there."""
        run, graph = self.start(term)
        self.enter_state(run, graph, "exit question")
        return run

    def test_underline_in_the_answer_field_only(self):
        for ending in ("N", "SIGTERM", "SIGSEGV"):
            with self.subTest(ending):
                self.setUp()
                run = self.ask("xterm-256color")
                asked = bytes(run.data)
                self.assertEqual(asked.count(UNDERLINE), 1, "the field's cursor: %r" % asked[-80:])
                self.assertLess(asked.rindex(UNDERLINE), asked.rindex(b"\x1b[?25h"),
                                "shaped before it is shown")
                mark = len(run.data)
                if ending == "N":
                    run.send(b"N")
                    self.assertEqual(run.read_to_end(), 0)
                else:
                    signum = getattr(signal, ending)
                    os.kill(run.pid, signum)
                    self.assertEqual(run.read_to_end(), 128 + signum)
                self.assertIn(OWN_SHAPE, bytes(run.data[mark:]),
                              "the terminal's own shape back (%s)" % ending)

    def test_no_shape_without_the_question_or_on_the_linux_console(self):
        run, _ = self.start("xterm-256color")
        run.send(F10)
        self.assertEqual(run.read_to_end(), 0)
        self.assertNotIn(b" q", bytes(run.data), "a shape without the question")

        self.setUp()
        run = self.ask("linux")
        run.send(b"N")
        self.assertEqual(run.read_to_end(), 0)
        self.assertNotIn(b" q", bytes(run.data), "a shape on the Linux console")


if __name__ == "__main__":
    bt.main(tools=("faketime",))

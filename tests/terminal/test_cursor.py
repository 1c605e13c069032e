"""The cursor's shape: hidden for the whole run but in the exit question's
answer field, where it is the PC's blinking underline, but only on a
terminal that told its own shape when asked (DECRQSS); every ending gives
exactly that shape back. A terminal that does not tell is sent no shape at
all, nor is the Linux console, whose cursor is an underline already and
which would print the sequence. Read from a pty of the test's own, byte for
byte; the test answers the queries as a terminal would."""

import os
import signal

import busyplot_terminal as bt

F10 = b"\x1b[21~"
UNDERLINE = b"\x1b[3 q"
QUERY = b"\x1bP$q q\x1b\\"
# A steady block (xterm's default), then the device attributes.
TOLD_BLOCK = b"\x1bP1$r2 q\x1b\\\x1b[?64;1;22c"
BLOCK = b"\x1b[2 q"
NOT_TOLD = b"\x1b[?1;2c"  # a terminal without DECRQSS answers this alone


class CursorShapeTest(bt.TerminalTest):

    def start(self, term, reply):
        run, graph = self.start_pty_graph(term=term)
        if reply:
            self.assertIn(QUERY, bytes(run.data), "the shape asked at start")
            run.send(reply)
        return run, graph

    def ask(self, term, reply):
        """Edits a bar and asks the exit question; gives the run there."""
        run, graph = self.start(term, reply)
        self.enter_state(run, graph, "exit question")
        return run

    def test_underline_in_the_answer_field_and_the_told_shape_back(self):
        for ending in ("N", "SIGTERM", "SIGSEGV"):
            with self.subTest(ending):
                self.setUp()
                run = self.ask("xterm-256color", TOLD_BLOCK)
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
                end = bytes(run.data[mark:])
                self.assertIn(BLOCK, end, "the terminal's own shape back (%s)" % ending)
                self.assertNotIn(b"\x1b[0 q", end, "a shape the terminal never told")

    def test_no_shape_without_the_question_or_an_answer_or_on_the_linux_console(self):
        run, _ = self.start("xterm-256color", TOLD_BLOCK)
        run.send(F10)
        self.assertEqual(run.read_to_end(), 0)
        self.assertNotIn(b" q", bytes(run.data).replace(QUERY, b""), "a shape without the question")

        for term, reply in (("xterm-256color", NOT_TOLD), ("xterm-256color", b""), ("linux", b"")):
            with self.subTest(term=term, reply=reply):
                self.setUp()
                run = self.ask(term, reply)
                run.send(b"N")
                self.assertEqual(run.read_to_end(), 0)
                data = bytes(run.data)
                self.assertNotIn(b" q", data.replace(QUERY, b""), "a shape not told")
                if term == "linux":
                    self.assertNotIn(QUERY, data, "a query the Linux console would print")


if __name__ == "__main__":
    bt.main(tools=("faketime",))

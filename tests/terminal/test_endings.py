"""Every way a run can end early, in every state that waits for a key:
Ctrl-C typed, SIGINT, SIGTERM and SIGHUP sent from outside, and a crash
(SIGSEGV, SIGABRT and the other signals that dump core). The terminal must
be given back each time (cursor shown, no mouse reporting, auto-wrap on, the
tty modes as they were), and TIMELOG.BBS must hold exactly the bytes it had
or exactly the new record."""

import signal

import busyplot_terminal as bt
from harness.pty_runner import KEY_BYTES
from harness.screen_model import ANY, Look, Screen, screen_differences

# The exit status the shell sees: a code of the program's own, or 128 + the
# signal for a process that dies by it.
SIGNAL_ENDINGS = {
    signal.SIGTERM: 128 + signal.SIGTERM,
    signal.SIGHUP: 128 + signal.SIGHUP,
    signal.SIGINT: 255,  # as Ctrl-Break
}


class EndingTest(bt.TerminalTest):

    def end_in_every_state(self, end, exit_code, states=bt.TerminalTest.STATES,
                           writes_break=False):
        """For each state: starts the typical run, brings it there, calls
        end(pane), and checks the ending."""
        for state in states:
            with self.subTest(state=state):
                self.setUp()
                pane, graph = self.start_graph()
                want_log, (column, row), shown = self.enter_state(pane, graph, state)
                end(pane)
                self.assert_exit(pane, exit_code)
                if writes_break:
                    self.assert_break_written(pane, shown, column, row)
                self.assert_modes_restored(pane)
                self.assertEqual(self.read_log(), want_log, "TIMELOG.BBS after the end")
                pane.kill()

    def assert_break_written(self, pane, shown, column, row):
        """"^C" and a line end at the cursor, the rest of the screen as it
        was: not cleared."""
        want = Screen([list(r) for r in shown.rows])
        want.rows[row - 1][column - 1] = Look("^", ANY, ANY, frozenset())
        want.rows[row - 1][column] = Look("C", ANY, ANY, frozenset())
        pane.wait_screen(want, '"^C" at column %d, row %d over the screen' % (column, row))
        x, y, _ = pane.cursor()
        self.assertEqual((x, y), (0, row), "the cursor after the line end")


class CtrlCTest(EndingTest):

    def test_ctrl_c(self):
        self.end_in_every_state(lambda pane: pane.keys("C-c"), 255, writes_break=True)

    def test_keys_behind_ctrl_c_are_discarded(self):
        pane, graph = self.start_graph()
        pane.send_hex(b"\x03;D")  # Ctrl-C, then F1 and F10 as plain characters
        self.assert_exit(pane, 255)
        self.assert_break_written(pane, graph.draw().looks(), 1, 1)
        self.assert_modes_restored(pane)


    def test_keys_before_ctrl_c_are_discarded(self):
        # F3, Right and Ctrl-C in one read, as keys typed while the program
        # is busy: Ctrl-Break empties the buffer, so edit mode never comes.
        run, graph = self.start_pty_graph()
        run.settle()
        run.send(KEY_BYTES["F3"] + KEY_BYTES["Right"] + b"\x03")
        self.assertEqual(run.read_to_end(), 255)
        want = Screen([list(r) for r in graph.draw().looks().rows])
        want.rows[0][0] = Look("^", ANY, ANY, frozenset())
        want.rows[0][1] = Look("C", ANY, ANY, frozenset())
        problems = screen_differences(run.screen(), want)
        self.assertFalse(problems, "the graph with \"^C\" over it:\n%s" % run.screen().dump())
        self.assertTrue(run.restored_at_end() and run.modes_restored(), "the terminal given back")


class SignalTest(EndingTest):

    def end_by(self, signum):
        self.end_in_every_state(lambda pane: pane.signal(signum), SIGNAL_ENDINGS[signum],
                                writes_break=signum == signal.SIGINT)

    def test_sigterm(self):
        self.end_by(signal.SIGTERM)

    def test_sighup(self):
        self.end_by(signal.SIGHUP)

    def test_sigint(self):
        self.end_by(signal.SIGINT)


# Signals whose default action ends the process: what a crash (or kill -QUIT,
# or a stray timer or user signal) ends the run with.
CRASH_SIGNALS = (signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS, signal.SIGFPE, signal.SIGILL,
                 signal.SIGQUIT, signal.SIGUSR1, signal.SIGALRM)


class CrashTest(EndingTest):

    def test_crash_restores_the_terminal(self):
        for signum in CRASH_SIGNALS:
            with self.subTest(signal=signum.name):
                self.end_in_every_state(lambda pane: pane.signal(signum), 128 + signum,
                                        states=("main loop", "exit question"))


class HangUpTest(bt.TerminalTest):
    """The terminal goes away under the program (its window closed): the
    run ends as on SIGHUP, and the log is whole."""

    def test_hang_up(self):
        for state in ("main loop", "edit mode", "save window", "exit question"):
            with self.subTest(state):
                self.setUp()
                run, graph = self.start_pty_graph()
                want_log, _, _ = self.enter_state(run, graph, state)
                run.hang_up()
                self.assertEqual(run.wait(), 128 + signal.SIGHUP, "exit code")
                self.assertEqual(self.read_log(), want_log, "TIMELOG.BBS after the hang-up")


if __name__ == "__main__":
    bt.main()

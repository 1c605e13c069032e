"""The acceptance harness of busyplot in real terminals: the TerminalTest
base class with the steps the scenarios share, and main(). What it builds
on is the harness package (tests/harness): scenarios import from it what
they use.

Scenario files import this module and call main(); it takes the paths of the
built programs as --busyplot and --make-sample-log (or the BUSYPLOT and
MAKE_SAMPLE_LOG environment variables) and passes the rest to unittest.
"""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import unittest

from harness.pc_screens import Graph, UsageLog, exit_question, help_window, save_window, typical_log
from harness.pty_runner import PtyRun
from harness.run_env import PROGRAMS
from harness.screen_model import ANY, Look, looks_match, screen_differences
from harness.tmux_pane import Pane

os.environ["LC_ALL"] = "C.UTF-8"

# Exit code of a scenario whose tools (tmux, faketime) are not installed;
# CTest is told to count it as skipped.
SKIP_EXIT_CODE = 77


class TerminalTest(unittest.TestCase):
    """A scenario: a fresh temporary directory and panes that are killed at
    its end."""

    maxDiff = None

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="busyplot-acc-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def pane(self, **kwargs):
        pane = Pane(self.dir, **kwargs)
        self.addCleanup(pane.kill)
        return pane

    def log_path(self):
        return os.path.join(self.dir, "TIMELOG.BBS")

    def write_log(self, data):
        data = data.encode() if isinstance(data, UsageLog) else bytes(data)
        with open(self.log_path(), "wb") as f:
            f.write(data)

    def read_log(self):
        with open(self.log_path(), "rb") as f:
            return f.read()

    def start_graph(self, log=None, **pane_args):
        """Writes the log (the typical one unless given), starts busyplot in a
        pane and waits for the whole graph; gives the pane and the Graph."""
        log = log or typical_log()
        self.write_log(log.encode())
        graph = Graph(log)
        pane = self.pane(**pane_args).start()
        pane.wait_screen(graph.draw().looks(), "the graph screen")
        return pane, graph

    def start_pty_graph(self, log=None, **run_args):
        """As start_graph, on a pty of the test's own (PtyRun); gives the run
        and the Graph."""
        log = log or typical_log()
        self.write_log(log.encode())
        graph = Graph(log)
        run = PtyRun(self.dir, **run_args)
        self.addCleanup(run.kill)
        run.wait_screen(graph.draw().looks(), "the graph")
        return run, graph

    @staticmethod
    def help_looks(under):
        """The help window over `under` with its closing line in any colour."""
        screen = help_window(under).looks()
        screen.rows[17] = [Look(c.ch, ANY, c.bg, c.attrs) for c in screen.rows[17]]
        return screen

    def wait_help(self, pane, under, what="the help window"):
        """Waits for the help window over the PcScreen `under`, its closing
        line in any of the colours it takes."""
        variants = [help_window(under, colour).looks() for colour in (14, 15, 3)]
        return pane.wait(lambda s: any(not screen_differences(s, v) for v in variants), what)

    # The states in which the program waits for a key, each reached from the
    # typical graph by keys that raise hour 0 where the state needs a change.
    STATES = ("main loop", "edit mode", "help window", "save window", "exit question")

    def enter_state(self, pane, graph, state):
        """Brings a pane (or a PtyRun) that shows the graph of `graph` into
        `state` (raising hour 0 where the state needs a change); gives the
        bytes TIMELOG.BBS must hold if the run ends there, the cursor
        (column, row) at which the program writes a line, and the Screen
        shown."""
        old = self.read_log()
        raised = graph.copy()
        raised.step(0, +1)
        if state == "main loop":
            return old, (1, 1), graph.draw().looks()
        if state == "edit mode":
            pane.keys("F3", "Up")
            want = raised.draw(selected=0, label=0, edit=True).looks()
            pane.wait_screen(want, "edit mode with hour 0 raised")
            return old, (1, 1), want
        if state == "help window":
            pane.keys("F1")
            want = self.help_looks(graph.draw())
            pane.wait_screen(want, "the help window")
            return old, (1, 1), want
        pane.keys("F3", "Up", "Escape")
        pane.wait_screen(raised.draw(label=0).looks(), "the graph after raising hour 0")
        if state == "save window":
            pane.keys("F2")
            want = save_window(raised.draw(label=0)).looks()
            pane.wait_screen(want, "the save window")
            return raised.log.encode(), (1, 1), want
        if state == "exit question":
            pane.keys("F10")
            want = exit_question(raised.draw(label=0)).looks()
            pane.wait_screen(want, "the exit question")
            return old, (49, 5), want
        raise ValueError(state)

    # -- checks shared by the scenarios
    RESTORED_MODES = {"cursor_flag": "1", "mouse_any_flag": "0", "mouse_button_flag": "0",
                      "mouse_standard_flag": "0", "mouse_sgr_flag": "0", "mouse_all_flag": "0",
                      "wrap_flag": "1", "keypad_cursor_flag": "0", "keypad_flag": "0",
                      "insert_flag": "0", "alternate_on": "0"}

    def assert_modes_restored(self, pane):
        """After the end: the cursor shown, no mouse reporting, auto-wrap on,
        no keypad or alternate screen, the tty's modes as before the run."""
        want = self.RESTORED_MODES
        ok, modes = pane.poll(pane.modes, lambda m: all(m.get(k) == v for k, v in want.items()))
        wrong = {k: modes.get(k) for k in want if modes.get(k) != want[k]}
        self.assertEqual(wrong, {}, "pane modes after the end (want %s); the pane shows:\n%s"
                         % ({k: want[k] for k in wrong}, pane.capture().dump()))
        before, after = pane.tty_modes()
        self.assertEqual(after, before, "the tty's modes (stty -g) were not restored")

    def assert_cleared(self, pane):
        """The pane all blank in the default background, the cursor at the
        top left."""
        blank = Look(" ", ANY, None, frozenset())

        def not_blank(screen):
            return [(c, r) for r in range(1, screen.height + 1)
                    for c in range(1, screen.width + 1) if not looks_match(screen.at(c, r), blank)]

        ok, screen = pane.poll(pane.capture, lambda s: not not_blank(s))
        self.assertEqual(not_blank(screen)[:5], [], "the pane is not cleared:\n" + screen.dump())
        x, y, _ = pane.cursor()
        self.assertEqual((x, y), (0, 0), "cursor after the final clear")

    def assert_exit(self, pane, code):
        rc = pane.wait_exit()
        self.assertEqual(rc, code, "exit code; the pane shows:\n" + pane.capture().dump())

    def quit_with_f10(self, pane):
        """F10 in the main loop with nothing to ask: the normal end."""
        pane.keys("F10")
        self.assert_exit(pane, 0)
        self.assert_cleared(pane)
        self.assert_modes_restored(pane)


def need_tools(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        sys.exit(SKIP_EXIT_CODE)


def main(tools=("tmux", "faketime")):
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--busyplot", default=os.environ.get("BUSYPLOT"))
    parser.add_argument("--make-sample-log", default=os.environ.get("MAKE_SAMPLE_LOG"))
    args, rest = parser.parse_known_args()
    if not args.busyplot or not os.access(args.busyplot, os.X_OK):
        sys.exit("give the built program as --busyplot PATH (or BUSYPLOT=PATH)")
    PROGRAMS["busyplot"] = os.path.abspath(args.busyplot)
    if args.make_sample_log:
        PROGRAMS["make_sample_log"] = os.path.abspath(args.make_sample_log)
    need_tools(*tools)
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)

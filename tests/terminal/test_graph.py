"""The graph screen as a terminal shows it: the whole 80 x 25 screen, cell for
cell in characters and colours, on the typical log and on a sample log; and
in a pane larger than the PC screen, where nothing of what was there before
is left."""

import os
import subprocess

import busyplot_terminal as bt
from harness.pc_screens import Graph, UsageLog, help_window, typical_log
from harness.run_env import PROGRAMS, TYPICAL_DATE, fake_date_env
from harness.screen_model import ANY, Look, Screen, ansi_of_pc, screen_differences

PC = ansi_of_pc  # the ANSI colour a PC colour is drawn in


class GraphScreenTest(bt.TerminalTest):

    def test_typical_graph_cell_for_cell(self):
        pane, graph = self.start_graph()
        screen = pane.capture()
        want = graph.draw().looks()
        self.assertEqual(screen_differences(screen, want, limit=40), [], screen.dump())
        self.assertEqual(pane.plain_text(), [line.rstrip() for line in want.lines()],
                         "characters of capture-pane without escapes")

        # The parts that matter most, spelled out.
        self.assertEqual(screen.text(1), "      Percentage of hourly system usage for "
                         "01-10-90 to 15-10-90 (14 days)      ")
        self.assertEqual((screen.at(7, 1).fg, screen.at(7, 1).bg), (PC(14), PC(1)),
                         "title yellow on blue")
        for row in range(2, 22):
            want_bar = "██" if row >= 12 else "  "
            self.assertEqual(screen.text(row, 5, 2), want_bar, "hour 0 at 50%%, row %d" % row)
        self.assertEqual(screen.at(5, 12).fg, PC(4), "bars are red")
        self.assertEqual(screen.at(5, 12).bg, PC(0), "bars are on black")
        self.assertEqual(screen.text(21, 8, 2), "__", "the empty hour 1")
        self.assertEqual((screen.at(2, 25).fg, screen.at(2, 25).bg), (PC(0), PC(7)),
                         "status line black on light grey")
        self.assertEqual(screen.at(5, 23).fg, PC(10), "hour labels light green")
        self.assertEqual(screen.at(5, 24).fg, PC(11), "Midnight light cyan")
        self.assertEqual(screen.at(41, 24).fg, PC(11), "Noon light cyan")
        self.assertEqual(screen.at(4, 10).fg, PC(2), "axis green")
        # Cleared cells are the PC's black, not the terminal's own background.
        self.assertEqual(screen.at(80, 25).bg, PC(0), "column 80 of the status row black")
        self.assertEqual(screen.at(78, 10).bg, PC(0), "right of the bars black")

        modes = pane.modes()
        self.assertEqual((modes["cursor_flag"], modes["alternate_on"]), ("0", "0"),
                         "cursor hidden, no alternate screen while the graph shows")
        self.quit_with_f10(pane)

    def test_sample_log_from_make_sample_log(self):
        maker = PROGRAMS["make_sample_log"]
        if not maker:
            self.skipTest("no --make-sample-log given")
        env = dict(os.environ, **fake_date_env(TYPICAL_DATE))
        for days in (14, 300):
            with self.subTest(days=days):
                subprocess.run([maker, self.log_path(), str(days)], env=env, check=True)
                log = UsageLog(self.read_log())
                graph = Graph(log)
                self.assertEqual(graph.day_count, days, "the sample log's start date")
                pane = self.pane().start()
                pane.wait_screen(graph.draw().looks(), "the graph of a %d-day sample log" % days)
                pane.keys("F10")
                self.assert_exit(pane, 0)
                self.assert_modes_restored(pane)
                self.assertEqual(self.read_log(), log.encode(), "nothing saved")
                pane.kill()
                os.remove(os.path.join(self.dir, "rc"))


class TermNamingXtermTest(bt.TerminalTest):
    """tmux run with TERM=xterm-256color, a common setting: the program then
    takes the shortcuts of xterm's description, which tmux does not all
    keep (it repeats no glyph beyond ASCII), and every character must
    still be shown. (Only characters are compared: capture-pane gives no
    colour for cells a background-colour erase filled.)"""

    def wait_text(self, pane, pc_screen, what):
        want = [line.rstrip() for line in pc_screen.looks().lines()]
        pane.wait(lambda s: [line.rstrip() for line in s.lines()] == want, what)

    def test_graph_and_help_window_whole_under_an_xterm_term(self):
        self.write_log(typical_log().encode())
        graph = Graph(typical_log())
        pane = self.pane(term="xterm-256color").start()
        self.wait_text(pane, graph.draw(), "every character of the graph")
        pane.keys("F1")
        self.wait_text(pane, help_window(graph.draw()), "every character of the help window")
        pane.keys("x")
        self.wait_text(pane, graph.draw(), "the graph again")
        self.quit_with_f10(pane)


class LargePaneTest(bt.TerminalTest):

    def test_nothing_left_of_the_old_text_in_a_larger_pane(self):
        width, height = 100, 30
        junk = b"\n".join(b"junk%02d " % r + b"#" * (width - 7) for r in range(1, height + 1))
        self.write_log(typical_log().encode())
        graph = Graph(typical_log())
        pane = self.pane(width=width, height=height, prelude=junk).start()
        want = Screen([row + [Look(" ", ANY, None, frozenset())] * (width - 80)
                          for row in graph.draw().looks().rows]
                         + [[Look(" ", ANY, None, frozenset())] * width] * (height - 25))
        screen = pane.wait_screen(want, "the graph at the top left of a %dx%d pane, nothing else"
                                  % (width, height))
        self.assertNotIn("#", "".join(screen.lines()))
        self.quit_with_f10(pane)


if __name__ == "__main__":
    bt.main()

"""The save window (F2) and the help window (F1): what they show, and that
closing them brings back the graph cell for cell."""

import os

import busyplot_terminal as bt
from harness.pc_screens import Graph, save_window, typical_log
from harness.screen_model import ansi_of_pc


class SaveWindowTest(bt.TerminalTest):

    def test_unchanged_save(self):
        pane, graph = self.start_graph()
        old = self.read_log()
        before_stat = os.stat(self.log_path())
        before = pane.capture()
        pane.keys("F2")
        screen = pane.wait_screen(save_window(graph.draw()).looks(), "the save window")
        self.assertEqual(screen.text(7, 27, 22), "Now saving TIMELOG.BBS")
        self.assertEqual(screen.text(9, 28, 20), "░" * 20, "progress bar at its end")
        self.assertEqual(screen.at(30, 9).fg, ansi_of_pc(3), "light shade cyan")
        self.assertEqual(screen.text(11, 25, 26), "└─────Press ANY key──────┘")
        self.assertEqual(screen.text(12, 24, 26), "█" * 25 + " ", "shadow on columns 24 to 48")
        self.assertEqual([screen.text(r, 24, 2) for r in range(5, 13)],
                         [" ┌"] + ["█│"] * 5 + ["█└", "██"], "shadow on column 24, rows 6 to 12")

        # An extended key closes it and is consumed whole: F10 does not end the
        # run, as the help window opening next shows.
        pane.keys("F10")
        pane.wait_screen(before, "the graph back after the save window, as before F2")
        pane.keys("F1")
        self.wait_help(pane, graph.draw(), "the help window (the run went on)")
        pane.keys("Space")
        pane.wait_screen(before, "the graph back after the help window")

        self.assertEqual(self.read_log(), old, "an unchanged save gives the bytes back")
        after_stat = os.stat(self.log_path())
        self.assertEqual((after_stat.st_ino, after_stat.st_mode), (before_stat.st_ino,
                                                                   before_stat.st_mode),
                         "written in place, permissions kept")
        self.quit_with_f10(pane)

    def test_save_after_an_edit_then_quit_asks_nothing(self):
        log = typical_log()
        log.tail_words = [65535] * 7
        data = bytearray(log.encode())
        data += b"tail of a longer file"
        self.write_log(data)
        graph = Graph(log)
        pane = self.pane().start()
        pane.wait_screen(graph.draw().looks(), "the graph")
        saved, _, _ = self.enter_state(pane, graph, "save window")
        graph.step(0, +1)
        self.assertEqual(self.read_log(), saved,
                         "the record is on disk at Press ANY key, the file cut to 71 bytes")
        pane.keys("Enter")
        pane.wait_screen(graph.draw(label=0).looks(), "the graph after the save")
        self.quit_with_f10(pane)
        self.assertEqual(self.read_log(), graph.log.encode())


class HelpWindowTest(bt.TerminalTest):

    def closing_colours(self, pane, wanted, what):
        """Polls the closing line's colour until every one of `wanted` has
        been seen; gives the colours seen."""
        seen = set()
        pane.wait(lambda s: seen.add(s.at(23, 18).fg) or wanted <= seen,
                  "%s (colours seen: %s)" % (what, seen))
        return seen

    def test_help_window_blinks_and_closes(self):
        pane, graph = self.start_graph()
        before = pane.capture()
        pane.keys("F1")
        screen = self.wait_help(pane, graph.draw())
        self.assertEqual(screen.text(3, 10, 61), "┌" + "─" * 25 + "┤ HELP ├" + "─" * 26 + "┐")
        self.assertEqual(screen.text(3, 36, 8), "┤ HELP ├")
        self.assertEqual(screen.text(5, 12, 22), "        BUSYPLOT v1.0 ")
        self.assertEqual(screen.text(19, 10, 61), "└" + "─" * 59 + "┘")
        self.assertEqual(screen.text(20, 9, 61), "█" * 60 + " ", "shadow on columns 9 to 68")
        self.assertEqual((screen.at(14, 8).fg, screen.at(14, 8).bg),
                         (ansi_of_pc(14), ansi_of_pc(1)), "text yellow on blue")

        white, cyan = ansi_of_pc(15), ansi_of_pc(3)
        self.closing_colours(pane, {white, cyan}, "the closing line to blink white and cyan")
        pane.keys("x")
        pane.wait_screen(before, "the graph back after the help window, as before F1")

        # Closed by an extended key, which the main loop does not see.
        pane.keys("F1")
        self.wait_help(pane, graph.draw())
        pane.keys("F10")
        pane.wait_screen(before, "the graph back after F10 in the help window")
        pane.keys("F1")
        self.wait_help(pane, graph.draw(), "the help window again (the run went on)")
        pane.keys("Escape")
        pane.wait_screen(before, "the graph back after ESC in the help window")
        self.quit_with_f10(pane)


class FrozenClockTest(HelpWindowTest):
    """A clock that stands still (faketime with a fixed date) must not stop
    the waits: the save window's, the help window's blinking, and the wait
    that tells a lone ESC from the start of a key."""

    test_help_window_blinks_and_closes = None  # run once, by its own class

    def test_waits_end_when_the_clock_stands_still(self):
        pane, graph = self.start_graph(frozen_clock=True)
        pane.keys("F3")
        pane.wait_screen(graph.draw(selected=0, label=0, edit=True).looks(), "edit mode")
        pane.keys("Escape")
        pane.wait_screen(graph.draw(label=0).looks(), "edit mode left with a lone ESC")
        pane.keys("F2")
        pane.wait_screen(save_window(graph.draw(label=0)).looks(), "the save window's end")
        pane.keys("x")
        pane.keys("F1")
        self.wait_help(pane, graph.draw(label=0))
        white, cyan = ansi_of_pc(15), ansi_of_pc(3)
        self.closing_colours(pane, {white, cyan}, "the closing line to blink")
        pane.keys("x")
        pane.wait_screen(graph.draw(label=0).looks(), "the graph after the help window")
        pane.keys("F10")
        self.assert_exit(pane, 0)
        self.assert_modes_restored(pane)


if __name__ == "__main__":
    bt.main()

"""A terminal of exactly 24 rows (80 x 24, as most open): rows 1 to 23 are
the PC's, the key line takes row 24 in place of the Midnight/Noon row, and
the windows stand where the PC puts them."""

import busyplot_terminal as bt
from harness.pc_screens import Graph, exit_question, save_window, typical_log
from harness.screen_model import ANY, Look, Screen, screen_differences

COLUMNS, ROWS = 80, 24


class TwentyFourRowsTest(bt.TerminalTest):

    def wait_shown(self, pane, want, what):
        """Waits for the 25-row Screen `want` as 24 rows show it."""
        return pane.wait_screen(want.on_terminal(COLUMNS, ROWS), what + " on 24 rows")

    def test_every_screen_with_its_key_line(self):
        pane, graph = self.start_graph_on_24_rows()
        screen = pane.capture()
        self.assertTrue(screen.text(24).startswith(" F1 Help   F2 Save   F3 Edit   F10 Quit"),
                        "the key line on row 24:\n" + screen.dump())
        self.assertEqual(screen.text(23, 1, 10), "    12 01 ", "the hour labels on row 23")

        pane.keys("F1")
        help_shown = self.help_looks(graph.draw()).on_terminal(COLUMNS, ROWS)
        pane.wait(lambda s: not screen_differences(s, help_shown), "the help window on 24 rows")
        pane.keys("Space")
        self.wait_shown(pane, graph.draw().looks(), "the graph after the help window")

        pane.keys("F3", "Up")
        raised = graph.copy()
        raised.step(0, +1)
        edit = raised.draw(selected=0, label=0, edit=True).looks()
        self.wait_shown(pane, edit, "edit mode, its own key line")
        self.assertTrue(pane.capture().text(24).startswith(" ESC / F10 Quit"))

        pane.keys("Escape")
        self.wait_shown(pane, raised.draw(label=0).looks(), "the graph after edit mode")
        pane.keys("F2")
        self.wait_shown(pane, save_window(raised.draw(label=0)).looks(), "the save window")
        pane.keys("Enter", "F3", "Down")
        graph = raised.copy()
        graph.step(0, -1)
        self.wait_shown(pane, graph.draw(selected=0, label=0, edit=True).looks(), "hour 0 lowered")
        pane.keys("Escape")
        self.wait_shown(pane, graph.draw(label=0).looks(), "the graph after edit mode")
        pane.keys("F10")
        self.wait_shown(pane, exit_question(graph.draw(label=0)).looks(), "the exit question")
        self.assertEqual(pane.cursor(), (48, 4, True), "the cursor on the answer field")
        pane.keys("N")
        self.assert_exit(pane, 0)
        self.assert_cleared(pane)
        self.assert_modes_restored(pane)
        self.assertEqual(self.read_log(), raised.log.encode(), "F2's save kept, N saved nothing")

    def test_resize_between_24_and_25_rows(self):
        pane, graph = self.start_graph_on_24_rows()
        want = graph.draw().looks()
        for height in (25, 24, 23, 24, 26, 24):
            pane.resize(COLUMNS, height)
            if height > 25:
                shown = Screen(want.rows + [[Look(" ", ANY, None, frozenset())] * COLUMNS])
            else:
                shown = want.on_terminal(COLUMNS, height)
            pane.wait_screen(shown, "the graph at 80x%d" % height)
        self.quit_with_f10(pane)

    def start_graph_on_24_rows(self):
        log = typical_log()
        self.write_log(log.encode())
        graph = Graph(log)
        pane = self.pane(width=COLUMNS, height=ROWS).start()
        self.wait_shown(pane, graph.draw().looks(), "the graph")
        return pane, graph


if __name__ == "__main__":
    bt.main()

"""Resizing the terminal: a smaller one shows the top-left part of the
screen, clipped and never wrapped (exactly 24 rows: the key line on row 24);
back at 80 x 25 (or larger) every cell is repainted as before."""

import busyplot_terminal as bt
from harness.pc_screens import Graph, exit_question, typical_log
from harness.screen_model import ANY, Look, Screen

SIZES = [
    # the sizes in turn, each followed by a check
    [(60, 15), (80, 25)],
    [(100, 30), (80, 25)],
    [(40, 10), (120, 40), (80, 25)],
    [(80, 24), (79, 25), (80, 25)],
    [(80, 24), (80, 23), (80, 24), (100, 24), (80, 25)],
]


def padded(screen, width, height):
    """`screen` at the top left of a larger blank one."""
    blank = Look(" ", ANY, None, frozenset())
    rows = [row + [blank] * (width - screen.width) for row in screen.rows]
    return Screen(rows + [[blank] * width] * (height - screen.height))


class ResizeTest(bt.TerminalTest):

    def resize_and_check(self, pane, want, what):
        for sizes in SIZES:
            for width, height in sizes:
                pane.resize(width, height)
                shown = padded(want.on_terminal(min(width, 80), min(height, 25)), width, height)
                pane.wait_screen(shown, "%s at %dx%d (after %s)" % (what, width, height, sizes))

    def test_graph_repainted(self):
        pane, graph = self.start_graph()
        self.resize_and_check(pane, graph.draw().looks(), "the graph")
        self.quit_with_f10(pane)

    def test_started_in_a_small_terminal(self):
        for width, height in ((80, 24), (70, 20)):
            with self.subTest(size="%dx%d" % (width, height)):
                self.setUp()
                self.write_log(typical_log().encode())
                want = Graph(typical_log()).draw().looks()
                pane = self.pane(width=width, height=height).start()
                pane.wait_screen(want.on_terminal(width, height), "what fits of the graph")
                pane.resize(80, 25)
                pane.wait_screen(want, "the whole graph once the terminal is 80x25")
                self.quit_with_f10(pane)
                pane.kill()

    def test_edit_mode_and_the_exit_question_repainted(self):
        pane, graph = self.start_graph()
        pane.keys("F3", "Right", "Up")
        graph.step(1, +1)
        want = graph.draw(selected=1, label=1, edit=True).looks()
        pane.wait_screen(want, "edit mode")
        self.resize_and_check(pane, want, "edit mode")
        pane.keys("Escape")
        pane.wait_screen(graph.draw(label=1).looks(), "the graph after ESC")
        pane.keys("F10")
        want = exit_question(graph.draw(label=1)).looks()
        pane.wait_screen(want, "the exit question")
        self.resize_and_check(pane, want, "the exit question")
        self.assertEqual(pane.cursor(), (48, 4, True), "the cursor back on the field")
        pane.keys("N")
        self.assert_exit(pane, 0)
        self.assert_cleared(pane)
        self.assert_modes_restored(pane)


if __name__ == "__main__":
    bt.main()

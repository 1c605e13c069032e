"""The file at the edges: a log shorter than a record stops the run with the
"Runtime error" line where the terminal's cursor stood; a save that cannot
open the file stops it with the line at the console cursor over the save
window; a log that went missing is made again; a symbolic link stays one."""

import os

import busyplot_terminal as bt
from harness.pc_screens import Graph, PcScreen, save_window, typical_log
from harness.screen_model import ANY, Look


class FileFailureTest(bt.TerminalTest):

    def test_short_log_writes_the_error_at_the_start_cursor(self):
        self.write_log(typical_log().encode()[:70])
        pane = self.pane(prelude=b"first line\nsecond line\n$ ").start()
        self.assert_exit(pane, 100)
        want = PcScreen()
        want.put(1, 1, 7, 0, "first line")
        want.put(1, 2, 7, 0, "second line")
        want.put(1, 3, 7, 0, "$ Runtime error 100 at 0001:0000.")
        pane.wait_screen(want.looks(cleared=False),
                         "the error line after the prompt, nothing else drawn")
        x, y, _ = pane.cursor()
        self.assertEqual((x, y), (0, 3), "the cursor on the line after the error line")
        self.assert_modes_restored(pane)
        self.assertEqual(self.read_log(), typical_log().encode()[:70], "the file untouched")

    def test_save_that_cannot_open_the_file(self):
        pane, graph = self.start_graph()
        os.remove(self.log_path())
        os.mkdir(self.log_path())
        pane.keys("F2")
        self.assert_exit(pane, 21)  # EISDIR
        want = save_window(graph.draw(), press_any_key=False)
        for cell in range(6, 21):
            want.put(27 + cell, 9, 14, 1, "█")  # stage 1 done, the rest still full
        screen = want.looks()
        line = "Runtime error 021 at 0003:0001."
        for i, ch in enumerate(line):
            screen.rows[0][i] = Look(ch, ANY, ANY, frozenset())
        pane.wait_screen(screen, "the error line at column 1, row 1, the save window left open")
        x, y, _ = pane.cursor()
        self.assertEqual((x, y), (0, 1), "the cursor on the line after the error line")
        self.assert_modes_restored(pane)

    def test_log_gone_missing_is_made_again(self):
        pane, graph = self.start_graph()
        os.remove(self.log_path())
        pane.keys("F2")
        pane.wait_screen(save_window(graph.draw()).looks(), "the save window")
        self.assertEqual(self.read_log(), typical_log().encode())
        pane.keys("Space")
        pane.wait_screen(graph.draw().looks(), "the graph after the save")
        pane.keys("F10")
        self.assert_exit(pane, 0)
        self.assert_modes_restored(pane)

    def test_symbolic_link_stays_one(self):
        real = os.path.join(self.dir, "real.bbs")
        with open(real, "wb") as f:
            f.write(typical_log().encode())
        os.symlink("real.bbs", self.log_path())
        graph = Graph(typical_log())
        pane = self.pane().start()
        pane.wait_screen(graph.draw().looks(), "the graph")
        self.enter_state(pane, graph, "save window")
        graph.step(0, +1)
        pane.keys("Space")
        pane.wait_screen(graph.draw(label=0).looks(), "the graph after the save")
        pane.keys("F10")
        self.assert_exit(pane, 0)
        self.assertTrue(os.path.islink(self.log_path()), "TIMELOG.BBS is no longer a link")
        with open(real, "rb") as f:
            self.assertEqual(f.read(), graph.log.encode(), "the file the link points at")


if __name__ == "__main__":
    bt.main()

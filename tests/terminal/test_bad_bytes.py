"""Bytes of TIMELOG.BBS that are terminal controls (ESC, BEL, CR, LF, CSI of
8-bit terminals) reach the terminal only as the code page 437 glyphs of the
PC. Every byte busyplot writes is checked: the only controls are the frame
writer's own well-formed sequences, CR, LF and BS, and replaying them gives
the screen the PC would show."""

import busyplot_terminal as bt
from harness.emulator import Emulator
from harness.pc_screens import Graph, PcScreen, save_window, typical_log
from harness.pty_runner import PtyRun
from harness.screen_model import cp437_text, screen_differences

# ESC [ 2 J would clear a terminal, BEL ring it, CR LF move the cursor, and
# 0x9B is CSI on an 8-bit terminal.
BAD_LOG_START = b"\x1b[2J\x07\r\n\x9b"


def bad_log():
    log = typical_log()
    log.set_log_start(BAD_LOG_START)
    return log


class BadBytesTest(bt.TerminalTest):

    def test_every_byte_written_to_a_pty(self):
        self.write_log(bad_log().encode())
        graph = Graph(bad_log())
        want = graph.draw().looks()
        run = PtyRun(self.dir)
        self.addCleanup(run.kill)
        run.wait_screen(want, "the graph")
        emulator = run.emulator
        screen = emulator.screen()
        self.assertEqual(screen.text(1, 45, 8), "J•-←[-◙¢", "the start date in display order")
        self.assertEqual(cp437_text(b"\x1b[2J\x07\r\n\x9b"), "←[2J•♪◙¢")
        self.assertFalse(emulator.modes["cursor"], "cursor hidden while the graph shows")
        self.assertFalse(emulator.modes["alternate"], "no alternate screen")

        run.send(b"\x1b[21~")  # F10
        self.assertEqual(run.read_to_end(), 0, "exit code")
        emulator = Emulator()
        emulator.feed(bytes(run.data))
        self.assertEqual(emulator.problems, [], "controls in the output")
        self.assertNotIn(b"\x07", run.data, "a bell")
        self.assertEqual(emulator.unhandled, [], "sequences the replay does not know")
        text = bytes(run.data).decode("utf-8")
        self.assertEqual([c for c in text if 0x80 <= ord(c) <= 0x9F], [], "C1 controls")
        self.assertTrue(emulator.modes["cursor"] and emulator.modes["wrap"], emulator.modes)
        self.assertEqual(emulator.modes["mouse"], set())
        blank = PcScreen().looks(cleared=False)  # the last clear: the terminal's colours
        self.assertEqual(screen_differences(emulator.screen(), blank), [],
                         "cleared at the end:\n" + emulator.screen().dump())

    def test_title_in_tmux(self):
        pane, graph = self.start_graph(bad_log())
        screen = pane.capture()
        title = "      Percentage of hourly system usage for J•-←[-◙¢ to 15-10-90 (%d days)"
        self.assertEqual(screen.text(1), (title % graph.day_count).ljust(80))
        self.assertEqual(pane.plain_text()[1][:4], "100│", "nothing moved row 2")
        pane.keys("F2")
        pane.wait_screen(save_window(graph.draw()).looks(), "the save window")
        pane.keys("Enter")
        pane.wait_screen(graph.draw().looks(), "the graph after the save")
        self.assertEqual(self.read_log(), bad_log().encode(), "the bytes saved as they were")
        self.quit_with_f10(pane)


if __name__ == "__main__":
    bt.main()

"""A TIMELOG.BBS that cannot be opened: the error window is drawn over
whatever the terminal showed, stays after the run, the cause follows on
standard error once the terminal is given back, and the exit code is 1.
The terminal is not cleared at start, and the bell is rung once."""

import os

import busyplot_terminal as bt
from harness.emulator import Emulator
from harness.pc_screens import PcScreen, typical_log
from harness.pty_runner import PtyRun
from harness.screen_model import COLUMNS, ROWS, ansi_of_pc, screen_differences


def old_text(width=COLUMNS, height=ROWS):
    """Rows of letters filling the pane: row 1 all "A", row 2 all "B" ..."""
    return b"\n".join(bytes([ord("A") + r]) * width for r in range(height))


def missing_log_window(under):
    s = under.copy()
    s.open_window(25, 5, 52, 12, 14, 4)
    s.put(27, 5, 14, 4, "#ERROR:")
    s.put(27, 7, 14, 4, " TIMELOG.BBS not found!")
    s.put(27, 9, 14, 4, " make sure it is in the")
    s.put(27, 10, 14, 4, "      current dir")
    return s


class MissingLogTest(bt.TerminalTest):

    def make_unopenable(self, how):
        path = self.log_path()
        if how == "read-only file":
            self.write_log(typical_log().encode())
            os.chmod(path, 0o444)
        elif how == "directory":
            os.mkdir(path)
        elif how == "dangling link":
            os.symlink(os.path.join(self.dir, "gone"), path)

    def test_window_over_the_old_text(self):
        # The old text leaves the last two rows free, for the line standard
        # error gives the cause on once the terminal is given back.
        old = PcScreen()
        for r in range(1, ROWS - 1):
            old.put(1, r, 7, 0, chr(ord("A") + r - 1) * COLUMNS)
        reasons = {"no file": "No such file or directory", "read-only file": "read-only",
                   "directory": "Is a directory", "dangling link": "No such file or directory"}
        for how, reason in reasons.items():
            with self.subTest(how):
                self.setUp()
                self.make_unopenable(how)
                want = missing_log_window(old)
                want.put(1, ROWS - 1, 7, 0, "busyplot: TIMELOG.BBS: " + reason)
                pane = self.pane(prelude=old_text(height=ROWS - 2) + b"\n").start()
                self.assert_exit(pane, 1)
                screen = pane.wait_screen(want.looks(cleared=False),
                                          "the error window over the old text, the cause below")
                self.assertEqual(screen.text(7, 27, 23), " TIMELOG.BBS not found!")
                self.assertEqual(screen.text(5, 25, 9), "┌─#ERROR:")
                self.assertEqual((screen.at(30, 7).fg, screen.at(30, 7).bg),
                                 (ansi_of_pc(14), ansi_of_pc(4)), "yellow on red")
                self.assertEqual(screen.text(13, 23, 29), "M" + "█" * 27 + "M",
                                 "shadow on row 13, columns 24 to 50")
                self.assertEqual(screen.text(8, 23, 3), "H█│", "shadow on column 24")
                self.assertEqual(screen.text(1), "A" * 80, "nothing is cleared")
                self.assert_modes_restored(pane)
                pane.kill()

    def test_bell_and_nothing_else_before_the_window(self):
        run = PtyRun(self.dir)
        self.addCleanup(run.kill)
        self.assertEqual(run.read_to_end(), 1, "exit code")
        out = bytes(run.data)
        self.assertEqual(out.count(b"\x07"), 1, "one bell: %r" % out)
        self.assertNotIn(b"\x1b[2J", out, "the terminal was cleared")
        emulator = Emulator()
        emulator.feed(out.replace(b"\x07", b""))
        self.assertEqual(emulator.problems, [])
        want = missing_log_window(PcScreen()).looks(cleared=False)
        got = emulator.screen()
        self.assertEqual(screen_differences(got, want, region=(24, 5, 52, 13)), [], got.dump())
        self.assertTrue(emulator.modes["cursor"] and emulator.modes["wrap"],
                        "cursor and auto-wrap restored: %s" % emulator.modes)


if __name__ == "__main__":
    bt.main()

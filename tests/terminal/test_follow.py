"""--follow on a pty: a writer in the test changes TIMELOG.BBS as boards do
(in place, by a new file renamed over it, by deleting it and making it anew,
by cutting it short) while busyplot runs, and each change must be on the
screen, cell for cell, within a second; an hour stepped in edit mode is
kept while the board adds to it and to another hour, and F2 writes both; the
program does not wake while nothing happens; and without --follow the
screen stays as start-up drew it."""

import os
import time

import busyplot_terminal as bt
from harness.pc_screens import Graph, save_window, typical_log
from harness.screen_model import screen_differences

# Within a second, as the program promises; the test waits no longer.
WITHIN = 1.0
NOTICE_COLUMN = 57
GONE = "Gone: F2 makes it anew"
SHORT = "Cut short: F2 rewrites"


def with_notice(screen, notice):
    """The PcScreen with the status line's notice of a log not whole."""
    screen.put(NOTICE_COLUMN, 25, 4, 7, notice.ljust(22))
    return screen


def wakeups(pid):
    """The process's context switches so far: each wake-up is one."""
    with open("/proc/%d/status" % pid) as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])


class FollowTest(bt.TerminalTest):

    # -- the board's ways of writing
    def in_place(self, log):
        with open(self.log_path(), "r+b") as f:
            f.write(log.encode())
            f.truncate()

    def renamed_over(self, log):
        temporary = os.path.join(self.dir, "TIMELOG.NEW")
        with open(temporary, "wb") as f:
            f.write(log.encode())
        os.rename(temporary, self.log_path())

    def deleted_and_made_anew(self, log):
        os.remove(self.log_path())
        with open(self.log_path(), "wb") as f:
            f.write(log.encode())

    def cut_short(self, _log=None):
        with open(self.log_path(), "r+b") as f:
            f.truncate(30)

    def deleted(self, _log=None):
        os.remove(self.log_path())

    def assert_shown_within(self, run, want, what):
        started = time.monotonic()
        run.wait_screen(want.looks(), what, timeout=WITHIN)
        return time.monotonic() - started

    def test_every_way_of_writing_is_shown_within_a_second(self):
        run, graph = self.start_pty_graph(args=["--follow"])
        log = typical_log()
        steps = []
        for n, (what, write) in enumerate([("written in place", self.in_place),
                                          ("renamed over", self.renamed_over),
                                          ("deleted and made anew", self.deleted_and_made_anew)]):
            log.hour_minutes[5 + n] += 126 * (n + 1)
            log.tail_words[0] = n
            steps.append((what, write, log.copy(), None))
        # A new LogStart: the title's dates, the day count, the scale and
        # the capped mark follow.
        week = log.copy()
        week.set_log_start("10-08-90")
        steps.append(("a log begun a week later", self.in_place, week, None))
        steps.append(("cut short", self.cut_short, week, SHORT))
        steps.append(("whole again", self.in_place, log, None))
        steps.append(("deleted", self.deleted, log, GONE))
        steps.append(("made again", self.in_place_new, typical_log(), None))
        for what, write, shown, notice in steps:
            write(shown)
            want = Graph(shown).draw()
            if notice:
                want = with_notice(want, notice)
            self.assert_shown_within(run, want, what)
        self.assertTrue(Graph(week).values_capped, "the week's log has values to cut")
        run.keys("F10")
        self.assertEqual(run.finish(), 0)
        self.assertEqual(self.read_log(), typical_log().encode(), "nothing saved")

    def in_place_new(self, log):
        with open(self.log_path(), "wb") as f:
            f.write(log.encode())

    def test_a_step_is_kept_and_saved_with_the_boards_minutes(self):
        run, graph = self.start_pty_graph(args=["--follow"])
        run.keys("F3", "Up")
        stepped = graph.copy()
        stepped.step(0, +1)
        run.wait_screen(stepped.draw(selected=0, label=0, edit=True).looks(), "hour 0 raised")
        board = typical_log()
        board.hour_minutes[0] += 30
        board.hour_minutes[5] += 126
        self.in_place(board)
        shown = Graph(board)
        shown.log.hour_minutes[0] = stepped.log.hour_minutes[0]
        self.assert_shown_within(run, shown.draw(selected=0, label=0, edit=True),
                                 "the step kept, the board's hour 5")
        run.keys("Escape")
        run.wait_screen(shown.draw(label=0).looks(), "edit mode left")
        run.keys("F2")
        run.wait_screen(save_window(shown.draw(label=0)).looks(), "the save window")
        saved = board.copy()
        saved.hour_minutes[0] = stepped.log.hour_minutes[0]
        self.assertEqual(self.read_log(), saved.encode(), "F2 wrote the step and the board's minutes")
        run.keys("Space")
        run.wait_screen(shown.draw(label=0).looks(), "the graph after the save")
        # The board adds again: the step still stands on the screen.
        board.hour_minutes[0] += 60
        board.hour_minutes[6] += 42
        self.in_place(board)
        shown.log.hour_minutes[6] = board.hour_minutes[6]
        self.assert_shown_within(run, shown.draw(label=0), "the board's second write")
        run.keys("F10")
        self.assertEqual(run.finish(), 0, "saved since the step: no question")

    def test_no_wake_up_while_nothing_happens(self):
        run, graph = self.start_pty_graph(args=["--follow"])
        run.settle()
        for state, keys in (("the graph", ()), ("edit mode", ("F3",))):
            run.keys(*keys)
            run.settle()
            before = wakeups(run.pid)
            time.sleep(2)
            self.assertEqual(wakeups(run.pid) - before, 0, "wake-ups in two idle seconds in " + state)
        run.keys("Escape")
        run.wait_screen(graph.draw(label=0).looks(), "edit mode left")
        run.keys("F10")
        self.assertEqual(run.finish(), 0)

    def test_without_follow_the_screen_stays(self):
        run, graph = self.start_pty_graph()
        run.settle()
        written = len(run.data)
        log = typical_log()
        log.hour_minutes[5] = 420
        self.in_place(log)
        self.renamed_over(log)
        self.deleted_and_made_anew(log)
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            run.pump(0.1)
        self.assertEqual(bytes(run.data[written:]), b"", "nothing drawn after the board's writes")
        self.assertEqual(screen_differences(run.screen(), graph.draw().looks()), [])
        run.keys("F10")
        self.assertEqual(run.finish(), 0)


if __name__ == "__main__":
    bt.main(tools=("faketime",))

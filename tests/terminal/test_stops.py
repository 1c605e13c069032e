"""Signals while the program is blocked or stopped, on a pty of the test's
own: SIGTERM, SIGHUP and SIGINT end a run that is blocked writing to a terminal
that stopped reading, within about a second; SIGTSTP gives the terminal
back and stops, SIGCONT (also after SIGSTOP) takes it again and repaints the
whole screen; a resize signal with the size unchanged sends nothing; a fast
click leaves no report in the terminal's input after the end; F10 ends at
once on a terminal that answers no query."""

import fcntl
import os
import signal
import struct
import sys
import termios
import textwrap
import time

import busyplot_terminal as bt
from harness.pc_screens import Graph, typical_log
from harness.pty_runner import PtyRun
from harness.run_env import PROGRAMS, TIMEOUT

F10 = b"\x1b[21~"

# A shell's job control in small: busyplot runs in a process group of its
# own in the foreground; when it stops, the terminal's modes go back to what
# they were (as a shell does), the group is put in the background, a note is
# printed, and the test is told; a line through the pipe named "continue"
# brings it back, as fg does.
JOB_CONTROL = textwrap.dedent('''\
    import os, signal, sys, termios
    program = sys.argv[1]
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    modes = termios.tcgetattr(0)
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(0, os.getpgrp())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        os.execv(program, [program])
    try:
        os.setpgid(pid, pid)
        os.tcsetpgrp(0, pid)
    except OSError:
        pass
    with open("child.pid", "w") as f:
        f.write(str(pid))
    while True:
        _, status = os.waitpid(pid, os.WUNTRACED)
        if not os.WIFSTOPPED(status):
            break
        stopped_modes = termios.tcgetattr(0)
        with open("stopped.modes", "w") as f:
            f.write(repr(stopped_modes[3]))
        os.tcsetpgrp(0, os.getpgrp())
        termios.tcsetattr(0, termios.TCSANOW, modes)
        os.write(1, b"\\r\\n[1]+ Stopped   busyplot\\r\\n")
        os.rename("stopped.modes", "stopped")
        with open("continue") as fifo:  # blocks until the test writes
            fifo.read()
        os.tcsetpgrp(0, pid)
        os.kill(pid, signal.SIGCONT)
    # What the program left in the terminal's input reaches the shell: kept
    # for the test (a read that waits up to 0.3 s for a byte).
    os.tcsetpgrp(0, os.getpgrp())
    left_modes = termios.tcgetattr(0)
    left_modes[3] &= ~(termios.ICANON | termios.ECHO)
    left_modes[6][termios.VMIN], left_modes[6][termios.VTIME] = 0, 3
    termios.tcsetattr(0, termios.TCSANOW, left_modes)
    with open("left", "wb") as f:
        f.write(os.read(0, 4096))
    termios.tcsetattr(0, termios.TCSANOW, modes)
    sys.exit(128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status))
''')


class StoppedTerminalTest(bt.TerminalTest):

    def test_ending_signals_end_a_run_blocked_in_a_write(self):
        for signum, code in ((signal.SIGTERM, 143), (signal.SIGHUP, 129), (signal.SIGINT, 255)):
            with self.subTest(signal=signum):
                self.setUp()
                run, graph = self.start_pty_graph()
                old = self.read_log()
                # The help window opened and closed again and again while
                # nobody reads the terminal: the writes fill it and block.
                run.send(b";x" * 1500)
                time.sleep(1.0)
                self.assertFalse(run.exited(), "ended before the signal")
                start = time.monotonic()
                os.kill(run.pid, signum)
                self.assertEqual(run.wait(timeout=5), code, "exit code")
                self.assertLess(time.monotonic() - start, 2.0, "seconds to end")
                self.assertEqual(self.read_log(), old)


class JobTest(bt.TerminalTest):
    """busyplot started by a small job control, as from a shell."""

    def start_job(self, wait_for_graph=True):
        script = os.path.join(self.dir, "job_control.py")
        with open(script, "w") as f:
            f.write("#!%s\n%s" % (sys.executable, JOB_CONTROL.replace(
                "program = sys.argv[1]", "program = %r" % PROGRAMS["busyplot"])))
        os.chmod(script, 0o755)
        os.mkfifo(os.path.join(self.dir, "continue"))
        graph = Graph(typical_log())
        if wait_for_graph:
            self.write_log(typical_log().encode())
        run = PtyRun(self.dir, program=script)
        self.addCleanup(run.kill)
        if wait_for_graph:
            run.wait_screen(graph.draw().looks(), "the graph")
        return run, graph

    def wait_file(self, run, name):
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(os.path.join(self.dir, name)):
            run.pump(0.02)
            if time.monotonic() > deadline:
                self.fail("no %s; busyplot wrote %r" % (name, bytes(run.data[-300:])))
        with open(os.path.join(self.dir, name)) as f:
            return f.read()


class StopAndContinueTest(JobTest):

    def test_stop_and_continue(self):
        cases = [("SIGTSTP", "main loop"), ("SIGTSTP", "exit question"), ("SIGSTOP", "main loop")]
        for name, state in cases:
            with self.subTest(signal=name, state=state):
                self.setUp()
                run, graph = self.start_job()
                _, _, shown = self.enter_state(run, graph, state)
                pid = int(self.wait_file(run, "child.pid"))
                mark = len(run.data)
                os.kill(pid, getattr(signal, name))
                lflag = int(self.wait_file(run, "stopped"))
                # The note comes after all the program wrote before it stopped.
                run.read_until(lambda data: b"Stopped" in data[mark:], "the note of the stop")
                given_back = bytes(run.data[mark:])
                if name == "SIGTSTP":
                    # Stopped with the terminal as the shell had it.
                    self.assertTrue(lflag & termios.ECHO and lflag & termios.ICANON,
                                    "the tty's modes while stopped")
                    for mode in (b"\x1b[?25h", b"\x1b[?7h"):
                        self.assertIn(mode, given_back, "cursor and auto-wrap back")
                    if state == "exit question":
                        self.assertIn(b"\x1b[?1000;1006l", given_back, "mouse reporting off")
                with open(os.path.join(self.dir, "continue"), "w") as fifo:
                    fifo.write("fg\n")
                run.wait_screen(shown, "the whole screen repainted after fg")
                # Raw mode again: a key acts at once.
                run.send(b"N" if state == "exit question" else F10)
                self.assertEqual(run.read_to_end(), 0)
                run.kill()


class ResizeTest(bt.TerminalTest):

    def test_resize_signal_with_the_size_unchanged_sends_nothing(self):
        run, graph = self.start_pty_graph()
        run.settle()
        mark = len(run.data)
        for _ in range(3):
            os.kill(run.pid, signal.SIGWINCH)
        run.pump(0.3)
        run.settle()
        self.assertEqual(bytes(run.data[mark:]), b"", "bytes after a resize to the same size")
        fcntl.ioctl(run.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        os.kill(run.pid, signal.SIGWINCH)
        run.read_until(lambda data: len(data) > mark + 1000, "the repaint at a new size")



class FastClickTest(JobTest):

    def test_fast_click_leaves_nothing_for_the_shell(self):
        run, graph = self.start_job()
        self.enter_state(run, graph, "exit question")
        # Del empties the field, so the click ends the run at once; its
        # release follows a little later, as from a touchpad tap.
        run.send(b"\x1b[3~")
        time.sleep(0.1)
        run.send(b"\x1b[<0;50;5M")
        time.sleep(0.02)
        run.send(b"\x1b[<0;50;5m")
        self.assertEqual(run.read_to_end(), 0, bytes(run.data[-400:]))
        with open(os.path.join(self.dir, "left"), "rb") as f:
            self.assertEqual(f.read(), b"", "input left for the shell")


class LateReplyTest(JobTest):

    def test_replies_after_an_early_end_do_not_reach_the_shell(self):
        # No log: the run ends at once with its error window, while the
        # terminal's replies to the start's queries are still on their way.
        run, _ = self.start_job(wait_for_graph=False)
        run.read_until(lambda data: b"\x1b[c" in data, "the queries")
        time.sleep(0.1)
        run.send(b"\x1bP1$r2 q\x1b\\\x1b[?64;1;22c")
        self.assertEqual(run.read_to_end(), 1)
        with open(os.path.join(self.dir, "left"), "rb") as f:
            self.assertEqual(f.read(), b"", "input left for the shell")


class QuickEndTest(JobTest):

    def test_f10_ends_at_once_on_a_terminal_that_answers_no_query(self):
        # This terminal answers none of the start's queries. Their replies
        # were due long before the end, which waits for nothing more: a key
        # typed just after F10 finds the shell.
        run, _ = self.start_job()
        time.sleep(0.5)
        run.send(F10)
        time.sleep(0.15)
        run.send(b"x")
        self.assertEqual(run.read_to_end(), 0)
        with open(os.path.join(self.dir, "left"), "rb") as f:
            self.assertEqual(f.read(), b"x", "input left for the shell")


if __name__ == "__main__":
    bt.main(tools=("faketime",))

"""A start-up that fails before the log is touched (no descriptor left for
the console's own pipe): one line on standard error, the documented exit
code 253, no crash, the terminal untouched. And one with no descriptor left
for the log itself: the missing-log window and exit code 1, as for any log
that cannot be opened, and standard error says what really failed."""

import os
import pty
import resource
import subprocess
import sys
import termios

import busyplot_terminal as bt
from harness.pc_screens import typical_log
from harness.run_env import PROGRAMS

START_FAILURE = 253


class StartFailureTest(bt.TerminalTest):

    def test_no_descriptor_left(self):
        self.write_log(typical_log().encode())
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        modes = termios.tcgetattr(slave)

        def few_descriptors():
            # 0, 1 and 2 are open: one descriptor is left, a pipe needs two.
            resource.setrlimit(resource.RLIMIT_NOFILE, (4, 4))

        run = subprocess.run([PROGRAMS["busyplot"]], cwd=self.dir, stdin=slave, stdout=slave,
                             stderr=subprocess.PIPE, preexec_fn=few_descriptors, timeout=10)
        self.assertEqual(run.returncode, START_FAILURE, "exit code; stderr %r" % run.stderr)
        lines = run.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, "one line on stderr: %r" % run.stderr)
        self.assertTrue(lines[0].startswith("busyplot: "), lines[0])
        self.assertEqual(termios.tcgetattr(slave), modes, "the tty's modes")
        os.set_blocking(master, False)
        try:
            written = os.read(master, 4096)
        except BlockingIOError:
            written = b""
        self.assertEqual(written, b"", "bytes sent to the terminal")
        self.assertEqual(self.read_log(), typical_log().encode())

    def test_no_descriptor_left_for_the_log(self):
        self.write_log(bt.typical_log().encode())
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        modes = termios.tcgetattr(slave)

        def few_descriptors():
            # 0, 1, 2 and the console's pipe: none is left for the log.
            resource.setrlimit(resource.RLIMIT_NOFILE, (5, 5))

        run = subprocess.run([bt.PROGRAMS["busyplot"]], cwd=self.dir, stdin=slave, stdout=slave,
                             stderr=subprocess.PIPE, preexec_fn=few_descriptors, timeout=10)
        self.assertEqual(run.returncode, 1, "exit code; stderr %r" % run.stderr)
        self.assertEqual(run.stderr.decode(), "busyplot: TIMELOG.BBS: Too many open files\n")
        self.assertEqual(termios.tcgetattr(slave), modes, "the tty's modes")
        os.set_blocking(master, False)
        written = b""
        try:
            while True:
                written += os.read(master, 65536)
        except BlockingIOError:
            pass
        self.assertIn("TIMELOG.BBS not found!".encode(), written)
        self.assertEqual(self.read_log(), bt.typical_log().encode())


def sanitized(program):
    """The sanitizers' runtime checks its own reads through a pipe, so with
    no descriptor left it reports faults of its own instead of the program's."""
    with open(program, "rb") as f:
        return b"__asan_init" in f.read()


if __name__ == "__main__":
    args = sys.argv[1:]
    program = args[args.index("--busyplot") + 1] if "--busyplot" in args else os.environ.get("BUSYPLOT")
    if program and sanitized(program):
        print("skipped: a sanitizer build cannot run without free descriptors")
        sys.exit(bt.SKIP_EXIT_CODE)
    bt.main(tools=())

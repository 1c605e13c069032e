"""Not started on a terminal: one line on standard error, exit code 254,
nothing written to standard output or to a terminal, TIMELOG.BBS untouched."""

import os
import pty
import subprocess

import busyplot_terminal as bt
from harness.pc_screens import typical_log
from harness.run_env import PROGRAMS, TYPICAL_DATE, fake_date_env


class NotATerminalTest(bt.TerminalTest):

    def test_needs_a_terminal_on_both_ends(self):
        self.write_log(typical_log().encode())
        mtime = os.stat(self.log_path()).st_mtime_ns
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        cases = [
            ("stdin /dev/null, stdout a pipe", subprocess.DEVNULL, subprocess.PIPE),
            ("stdin /dev/null, stdout a terminal", subprocess.DEVNULL, slave),
            ("stdin a terminal, stdout a pipe", slave, subprocess.PIPE),
            ("stdin a file, stdout a file", "file", "file"),
        ]
        for name, stdin, stdout in cases:
            with self.subTest(name):
                files = []
                if stdin == "file":
                    stdin = open(self.log_path(), "rb")
                    files.append(stdin)
                if stdout == "file":
                    stdout = open(os.path.join(self.dir, "out"), "wb+")
                    files.append(stdout)
                env = dict(os.environ, **fake_date_env(TYPICAL_DATE))
                run = subprocess.run([PROGRAMS["busyplot"]], cwd=self.dir, stdin=stdin,
                                     stdout=stdout, stderr=subprocess.PIPE, env=env, timeout=10)
                self.assertEqual(run.returncode, 254, "exit code")
                lines = run.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, "one line on stderr: %r" % run.stderr)
                self.assertTrue(run.stderr.endswith(b"\n"), repr(run.stderr))
                self.assertNotIn("\x1b", lines[0])
                if run.stdout is not None:
                    self.assertEqual(run.stdout, b"", "standard output")
                if stdout is slave:
                    os.set_blocking(master, False)
                    try:
                        written = os.read(master, 4096)
                    except BlockingIOError:
                        written = b""
                    self.assertEqual(written, b"", "bytes sent to the terminal")
                for f in files:
                    if f.mode.startswith("wb"):
                        f.seek(0)
                        self.assertEqual(f.read(), b"", "standard output")
                    f.close()
                self.assertEqual(os.stat(self.log_path()).st_mtime_ns, mtime)
                self.assertEqual(self.read_log(), typical_log().encode())


if __name__ == "__main__":
    bt.main(tools=("faketime",))

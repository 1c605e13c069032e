"""busyplot on a pseudo-terminal of the test's own, to see every byte it
writes: keys in, the output collected, the exit status and the tty's modes
afterwards, and a replay of the output in the Emulator."""

import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import termios
import time

from .emulator import Emulator
from .run_env import POLL_INTERVAL, PROGRAMS, TIMEOUT, TYPICAL_DATE, fake_date_env
from .screen_model import COLUMNS, ROWS, screen_differences

# Keys as an xterm sends them, by tmux's names for them, so that a step
# written for a tmux pane drives a pty run too.
KEY_BYTES = {
    "F1": b"\x1bOP", "F2": b"\x1bOQ", "F3": b"\x1bOR", "F10": b"\x1b[21~",
    "Up": b"\x1b[A", "Down": b"\x1b[B", "Right": b"\x1b[C", "Left": b"\x1b[D",
    "Escape": b"\x1b", "Enter": b"\r", "Space": b" ",
}

# The pty is made the program's controlling terminal, as a terminal window
# does, by util-linux's setsid, which then runs the program itself (same
# process id); without it the program still runs on the pty.
_SETSID = shutil.which("setsid")


class PtyRun:
    """One run of busyplot (or `program`) on a pty of the given size in
    `directory`. `date` is the fake date (None: the real clock), `term` the
    TERM it gets (None: the test's own), `env` more environment, `args` the
    program's arguments."""

    def __init__(self, directory, date=TYPICAL_DATE, columns=COLUMNS, rows=ROWS, term="xterm",
                 program=None, env=None, args=()):
        environment = dict(os.environ)
        if term is not None:
            environment["TERM"] = term
        if date is not None:
            environment.update(fake_date_env(date))
        environment.update(env or {})
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.modes_before = termios.tcgetattr(self.slave)
        self.modes_after = None
        argv = [program or PROGRAMS["busyplot"]] + list(args)
        if _SETSID:
            argv = [_SETSID, "--ctty"] + argv
        self.proc = subprocess.Popen(argv, stdin=self.slave, stdout=self.slave, stderr=self.slave,
                                     cwd=directory, env=environment, close_fds=True)
        self.pid = self.proc.pid
        self.fd = self.master
        self.data = bytearray()
        self.eof = False
        self.status = None
        self.columns, self.rows = columns, rows
        self.emulator = Emulator(columns, rows)

    # -- reading
    def pump(self, timeout):
        """Reads what the program wrote, waiting up to `timeout` seconds for
        it; gives whether anything came."""
        if self.fd < 0:
            return False
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready and self.exited():
            # Our end of the slave stays open for its modes, so the end of
            # the program is no end of file: it is nothing left to read
            # once the program has gone.
            ready, _, _ = select.select([self.fd], [], [], 0)
            if not ready:
                self.eof = True
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:  # EIO: the program has gone and closed the pty
            chunk = b""
        if chunk:
            self.data += chunk
        else:
            self.eof = True
        return bool(chunk)

    def read_until(self, predicate, what, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while not predicate(bytes(self.data)):
            if self.eof or self.fd < 0 or time.monotonic() > deadline:
                raise AssertionError("%s waiting for %s; busyplot wrote %d bytes:\n%r"
                                     % ("end of output" if self.eof else "timed out", what,
                                        len(self.data), bytes(self.data[-2000:])))
            self.pump(POLL_INTERVAL)

    def settle(self, quiet=0.15, timeout=TIMEOUT):
        """Waits for output to begin and then to pause for `quiet` seconds,
        or for the program to end."""
        deadline = time.monotonic() + timeout
        start = len(self.data)
        while time.monotonic() < deadline and not self.exited():
            if len(self.data) > start:
                if not self.pump(quiet):
                    return
            else:
                self.pump(0.05)

    def screen(self):
        """What a terminal shows after the bytes read so far (replayed from
        the start, so that no sequence is cut between two reads)."""
        self.emulator = Emulator(self.columns, self.rows)
        self.emulator.feed(self.data)
        return self.emulator.screen()

    def wait_screen(self, want, what, timeout=TIMEOUT):
        try:
            self.read_until(lambda _: not screen_differences(self.screen(), want), what, timeout)
        except AssertionError as e:
            raise AssertionError("%s\nreplayed:\n%s\nwanted:\n%s\nproblems: %s" % (
                e, self.screen().dump(), want.dump(), self.emulator.problems)) from None
        return self.screen()

    def text(self):
        """The output as text, without escape sequences: what was written
        into cells in one stretch reads as one string."""
        plain = re.sub(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b[78]", b"", bytes(self.data))
        return plain.decode("utf-8", "replace")

    def restored_at_end(self):
        """The last bytes show the cursor and turn auto-wrap back on, after
        anything that hid or turned it off."""
        out = bytes(self.data)
        tail = out[-64:]
        return (b"\x1b[?25h" in tail and b"\x1b[?7h" in tail
                and out.rfind(b"\x1b[?25h") > out.rfind(b"\x1b[?25l")
                and out.rfind(b"\x1b[?7h") > out.rfind(b"\x1b[?7l"))

    # -- input
    def send(self, data):
        os.write(self.fd, data)

    def keys(self, *names):
        """Sends keys by their tmux names (see KEY_BYTES)."""
        self.send(b"".join(KEY_BYTES[name] for name in names))

    # -- the process
    def exited(self):
        if self.status is None:
            code = self.proc.poll()
            if code is not None:
                self.status = 128 - code if code < 0 else code
        return self.status is not None

    def _close(self):
        if self.slave >= 0:
            try:
                self.modes_after = termios.tcgetattr(self.slave)
            except termios.error:  # hung up: the tty has no modes left
                self.modes_after = None
            os.close(self.slave)
            self.slave = -1
        self.hang_up()

    def hang_up(self):
        """Closes our side of the pty, as a terminal window that is closed."""
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1
            self.eof = True

    def wait(self, timeout=TIMEOUT):
        """Waits for the end; gives the exit status (128 + the signal for a
        run ended by one)."""
        deadline = time.monotonic() + timeout
        while not self.exited():
            if time.monotonic() > deadline:
                raise AssertionError("busyplot did not end")
            time.sleep(POLL_INTERVAL)
        self._close()
        return self.status

    def read_to_end(self, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while not self.eof and self.fd >= 0:
            if time.monotonic() > deadline:
                raise AssertionError("busyplot did not end")
            self.pump(POLL_INTERVAL)
        return self.wait()

    def finish(self, timeout=TIMEOUT):
        """Waits for the end, killing the program after `timeout`, collects
        the rest of the output; gives the exit status."""
        deadline = time.monotonic() + timeout
        while not self.exited() and time.monotonic() < deadline:
            self.pump(0.05)
        if not self.exited():
            self.kill()
        while self.pump(0.05):
            pass
        self._close()
        return self.status

    def kill(self):
        if not self.exited():
            try:
                os.kill(self.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()
            self.exited()
        self._close()

    def modes_restored(self):
        return self.modes_after == self.modes_before

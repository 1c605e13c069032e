"""Runs the built busyplot in a pseudo-terminal of 80 x 25: keys in, output
bytes collected, exit status and the terminal's modes afterwards. Shared by
the fault table and the kill test."""

import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import termios
import time

# Keys as the terminal sends them.
F2 = b"\x1bOQ"
F3 = b"\x1bOR"
F10 = b"\x1b[21~"
UP = b"\x1b[A"
LEFT = b"\x1b[D"
ESC = b"\x1b"
ENTER = b"\r"

LOG_NAME = "TIMELOG.BBS"
MONTH_LENGTH = [0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]


def today_text():
    """Today as the program builds it: MM-DD-YY from the local clock."""
    t = time.localtime()
    return "%02d-%02d-%02d" % (t.tm_mon, t.tm_mday, t.tm_year % 100)


def stepped_back(date_text):
    """A LogStart of today one day back, as the program steps it."""
    month, day, year = int(date_text[0:2]), int(date_text[3:5]), int(date_text[6:8])
    if day > 1:
        return "%02d-%02d-%02d" % (month, day - 1, year)
    if month > 1:
        return "%02d-%02d-%02d" % (month - 1, MONTH_LENGTH[month - 1], year)
    return "12-31-%02d" % ((year - 1) % 100)


def record(log_start, hours, tail):
    """The 71 bytes of a record."""
    text = log_start.encode("ascii")
    out = bytes([len(text)]) + text.ljust(8, b"\0")
    out += b"".join(struct.pack("<H", h) for h in hours)
    out += b"".join(struct.pack("<H", w) for w in tail)
    assert len(out) == 71
    return out


# The log the runs start from: begun today, so that the program steps it
# back one day and counts a period of 1 day (LevelUnit 3 minutes). Hour 23,
# the last bar, stands at level 10 (30 minutes); Left and Up in edit mode
# make it 33. The new record differs from the old at both ends (LogStart and
# hour 23), so that a record written only in part is neither.
HOURS = [0, 60, 59, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 30]
EDIT = [F3, LEFT, UP, ESC]
TAIL = [1, 2, 3, 4, 5, 6, 65535]


def old_and_new_record():
    """The record written before the run, and the one a save after EDIT
    writes; with the date they were made for."""
    today = today_text()
    old = record(today, HOURS, TAIL)
    new = record(stepped_back(today), HOURS[:-1] + [33], TAIL)
    return old, new, today


class PtyRun:
    """One run of the program in its own pseudo-terminal."""

    def __init__(self, program, cwd, env_extra=None, columns=80, rows=25):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        self.modes_before = termios.tcgetattr(self.slave)
        env = dict(os.environ)
        env.update(env_extra or {})
        self.output = bytearray()
        self.proc = subprocess.Popen(
            [program], stdin=self.slave, stdout=self.slave, stderr=self.slave,
            cwd=cwd, env=env, start_new_session=True, close_fds=True)
        self.status = None

    def pump(self, timeout):
        """Reads what the program wrote, waiting up to `timeout` seconds for
        the first byte; returns whether anything came."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:
            return False
        self.output += data
        return bool(data)

    def exited(self):
        if self.status is None:
            self.status = self.proc.poll()
        return self.status is not None

    def settle(self, quiet=0.15, timeout=10.0):
        """Waits for output to begin and then to pause for `quiet` seconds,
        or for the program to end."""
        deadline = time.monotonic() + timeout
        start = len(self.output)
        while time.monotonic() < deadline and not self.exited():
            if len(self.output) > start:
                if not self.pump(quiet):
                    return
            else:
                self.pump(0.05)

    def send(self, keys):
        os.write(self.master, keys)

    def kill(self):
        if not self.exited():
            os.kill(self.proc.pid, signal.SIGKILL)

    def finish(self, timeout=10.0):
        """Waits for the end (killing the program after `timeout`), collects
        the rest of the output, and returns the exit status (negative: the
        signal)."""
        deadline = time.monotonic() + timeout
        while not self.exited() and time.monotonic() < deadline:
            self.pump(0.05)
        if not self.exited():
            self.kill()
            self.proc.wait()
            self.status = self.proc.returncode
        while self.pump(0.05):
            pass
        self.modes_after = termios.tcgetattr(self.slave)
        os.close(self.master)
        os.close(self.slave)
        return self.status

    def modes_restored(self):
        return self.modes_after == self.modes_before

    def text(self):
        """The output as text, without escape sequences: what was written
        into cells in one stretch reads as one string."""
        plain = re.sub(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b[78]", b"", bytes(self.output))
        return plain.decode("utf-8", "replace")

    def restored_at_end(self):
        """The last bytes show the cursor and turn auto-wrap back on, after
        anything that hid or turned it off."""
        out = bytes(self.output)
        tail = out[-64:]
        return (b"\x1b[?25h" in tail and b"\x1b[?7h" in tail
                and out.rfind(b"\x1b[?25h") > out.rfind(b"\x1b[?25l")
                and out.rfind(b"\x1b[?7h") > out.rfind(b"\x1b[?7l"))

"""The caller's end of a door, as the door tests run it: the drop files a
board writes (DOOR32.SYS, DOOR.SYS), and a Caller that reads what the door
sends into a code page 437 ANSI-BBS terminal (BbsTerminal), speaks telnet
on a socket and answers the cursor-position probe."""

import os
import select
import time

from .bbs_terminal import BbsTerminal

IAC, DO, WILL, SB, SE, NAWS = 255, 253, 251, 250, 240, 31


def door32(handle, minutes=30, emulation=1, link=2):
    lines = [str(link), str(handle), "38400", "Board", "7", "Caller", "caller", "100",
             str(minutes), str(emulation), "1"]
    return "\r\n".join(lines) + "\r\n"


def door_sys(minutes=30, graphics="GR", page=24, lines=52):
    text = ["x"] * lines
    text[18], text[19], text[20] = str(minutes), graphics, str(page)
    return "\r\n".join(text) + "\r\n"


class Caller:
    """The caller's end: bytes read into a BbsTerminal, keys sent. On
    telnet it answers DO NAWS with its window size; it answers the cursor
    position probe as a terminal does."""

    def __init__(self, fd, telnet, columns=80, rows=25, send=None):
        self.fd, self.telnet = fd, telnet
        self.columns, self.rows = columns, rows
        self.send = send or (lambda data: os.write(fd, data))
        self.terminal = BbsTerminal(columns, rows)
        self.data = bytearray()
        self.eof = False
        self.naws_asked = False
        self.problems = []

    def pump(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            chunk = os.read(self.fd, 65536)
        except OSError:
            chunk = b""
        if not chunk:
            self.eof = True
            return False
        self.data += chunk
        if self.telnet:
            chunk = self.telnet_data(chunk)
        if b"\x1b[6n" in chunk:
            self.send(b"\x1b[%d;%dR" % (self.rows, self.columns))
        self.terminal.feed(chunk)
        return True

    def telnet_data(self, chunk):
        """The data bytes of `chunk` (a command is not cut between reads
        here: the door sends its one command alone); DO NAWS answered."""
        data, i = bytearray(), 0
        while i < len(chunk):
            if chunk[i] != IAC:
                data.append(chunk[i])
                i += 1
            elif chunk[i + 1:i + 2] == bytes([IAC]):
                data.append(IAC)
                i += 2
            elif chunk[i + 1:i + 3] == bytes([DO, NAWS]):
                self.naws_asked = True
                self.send(bytes([IAC, WILL, NAWS, IAC, SB, NAWS, 0, self.columns, 0, self.rows,
                                 IAC, SE]))
                i += 3
            else:
                self.problems.append("telnet command %r" % chunk[i:i + 3])
                i += 3
        return bytes(data)

    def wait_for(self, test, what, timeout=10):
        end = time.monotonic() + timeout
        while not test():
            if time.monotonic() > end or self.eof:
                raise AssertionError("timed out waiting for %s; the caller sees:\n%s"
                                     % (what, "\n".join(self.terminal.text(r)
                                                        for r in range(1, self.rows + 1))))
            self.pump(0.05)

    def read_to_end(self, timeout=10):
        end = time.monotonic() + timeout
        while not self.eof and time.monotonic() < end:
            self.pump(0.05)

#!/usr/bin/env python3
"""Run in a terminal before and after busyplot, on the same tty:

  tty_probe.py shape     asks the terminal its cursor shape (DECRQSS for
                         DECSCUSR, DCS $ q SP q ST) and prints the answer's
                         parameter ("2" for a steady block), or "none" when
                         the terminal gives no answer within half a second;
  tty_probe.py leftover  prints, in hex, whatever waits in the tty's input
                         (what the shell would read next), read for half a
                         second; nothing printed when nothing waits.
"""

import os
import re
import select
import sys
import termios
import time

WAIT = 0.5


def read_for(fd, seconds, until=None):
    data = b""
    deadline = time.monotonic() + seconds
    while True:
        left = deadline - time.monotonic()
        if left <= 0 or (until and until(data)):
            return data
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            chunk = os.read(fd, 4096)
            if not chunk:
                return data
            data += chunk


def main():
    what = sys.argv[1]
    fd = os.open("/dev/tty", os.O_RDWR | os.O_NOCTTY)
    saved = termios.tcgetattr(fd)
    raw = termios.tcgetattr(fd)
    raw[3] &= ~(termios.ICANON | termios.ECHO)
    raw[6][termios.VMIN], raw[6][termios.VTIME] = 0, 0
    termios.tcsetattr(fd, termios.TCSANOW, raw)
    try:
        if what == "leftover":
            print(read_for(fd, WAIT).hex())
        elif what == "shape":
            os.write(fd, b"\x1bP$q q\x1b\\")
            answer = read_for(fd, WAIT, lambda d: d.endswith(b"\x1b\\") or d.endswith(b"\x9c"))
            m = re.search(rb"\x1bP([01])\$r([0-9]*) q", answer)
            if not answer:
                print("none")
            elif m and m.group(1) == b"1":
                print(m.group(2).decode() or "0")
            else:
                print("other:" + answer.hex())
        else:
            sys.exit("tty_probe: shape or leftover")
    finally:
        termios.tcsetattr(fd, termios.TCSANOW, saved)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Bursty exits: how many runs of busyplot a burst of typed bytes ends by a
signal. Each run starts on a pty of 80 x 25 (its controlling terminal) on a
log of its own and is sent 1 MB of letters with a Ctrl-C and a Ctrl-\\
byte in every hundred or so, then F10. The first Ctrl-C it reads ends the
run (status 255) while the rest of the burst still comes in; a byte that
reaches the terminal once its own modes are back sends its signal.
Counted: the exit statuses, 128 + n for a run killed by signal n. (No
shell in between: one would be the pty's foreground job once the program
has gone, and the rest of the burst would kill it instead.)

    bench/bursty_exits.py BUSYPLOT [--runs 40] [--piece BYTES]

--piece is the size of each write to the pty (1 by default: a byte at a
time keeps the pty's input full up to the moment the program ends).
"""

import argparse
import collections
import fcntl
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

# A log begun today in the format the program reads: LogStart "mm-dd-yy"
# with its length byte, 24 hours of minutes, the seven words after them.
def record():
    start = time.strftime("%m-%d-%y").encode()
    words = list(range(24)) + [0] * 7
    return bytes([len(start)]) + start + b"".join(w.to_bytes(2, "little") for w in words)


def burst(size):
    data = bytearray(b"abcdefghijklmnopqrstuvwxyz" * (size // 26 + 1))[:size]
    for i in range(100, size, 101):
        data[i] = 0x03  # Ctrl-C
    for i in range(150, size, 103):
        data[i] = 0x1C  # Ctrl-\
    return bytes(data) + b"\x1b[21~"  # F10


def one_run(program, data, piece):
    work = tempfile.mkdtemp(prefix="busyplot-bursty-")
    with open(os.path.join(work, "TIMELOG.BBS"), "wb") as f:
        f.write(record())
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm-256color")
    proc = subprocess.Popen(["setsid", "--ctty", program], cwd=work, env=env,
                            stdin=slave, stdout=slave, stderr=slave, close_fds=True)
    os.close(slave)
    # The program's first frame, then the burst.
    start = time.monotonic()
    seen = b""
    while b"F10" not in seen and time.monotonic() - start < 10:
        if select.select([master], [], [], 0.1)[0]:
            seen += os.read(master, 65536)
    done = threading.Event()

    def write():
        view = memoryview(data)
        while view and not done.is_set():
            try:
                view = view[os.write(master, view[:piece]):]
            except OSError:
                return

    writer = threading.Thread(target=write, daemon=True)
    writer.start()
    status = None
    deadline = time.monotonic() + 30
    while status is None and time.monotonic() < deadline:
        if select.select([master], [], [], 0.05)[0]:
            try:
                os.read(master, 65536)
            except OSError:
                pass
        code = proc.poll()
        if code is not None:
            status = 128 - code if code < 0 else code
    done.set()
    if status is None:
        proc.kill()
        status = "no end"
    os.close(master)
    writer.join(5)
    proc.wait()
    shutil.rmtree(work, ignore_errors=True)
    return status


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=40)
    parser.add_argument("--piece", type=int, default=1)
    parser.add_argument("--bytes", type=int, default=1 << 20)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    data = burst(args.bytes)
    statuses = collections.Counter(one_run(program, data, args.piece) for _ in range(args.runs))
    by_signal = 0
    for status, count in sorted(statuses.items(), key=str):
        name = ""
        if isinstance(status, int) and status > 128 and status - 128 in signal.valid_signals():
            name = " (%s)" % signal.Signals(status - 128).name
            by_signal += count
        print("status %s%s: %d" % (status, name, count))
    print("%d of %d runs ended by a signal" % (by_signal, args.runs))
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""busyplot.exe --door under wine, as a Windows board runs it: the test's
board (door_board.exe) takes the caller's connection on the loopback
address, writes DOOR32.SYS with the accepted socket's handle and starts the
door with that handle inherited; a standard-input door with DOOR.SYS is
started with pipes of the test's own as its standard input and output. The caller's screen is read back in a code
page 437 ANSI-BBS terminal (the harness's BbsTerminal) and compared cell for
cell with the model's graph and with the Linux door's screen on the same
log; the log must stay byte for byte as it was.

    door_test.py --busyplot-exe EXE --board-exe EXE [--posix-busyplot PROGRAM]

Wine's sockets are the host's, so the caller is a Linux socket. Ctrl-C is
typed on the door's console in a tmux pane (wine gives a program on a tty
a console). Without wine the test is skipped (77); without the POSIX
program the comparison with the Linux door is skipped and said so, without
tmux the Ctrl-C case."""

import argparse
import datetime
import fcntl
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import termios
import time
import unittest

from harness.door_caller import IAC, NAWS, SB, SE, Caller, door32, door_sys
from harness.pc_screens import Graph, typical_log

PROGRAMS = {"exe": None, "board": None, "posix": None}
SKIP_EXIT_CODE = 77


def unsent_bytes(local, remote):
    """The bytes the loopback connection from port `local` to port `remote`
    holds unsent (its send queue in /proc/net/tcp); None when it is not
    there."""
    try:
        with open("/proc/net/tcp") as f:
            lines = f.readlines()[1:]
    except OSError:
        return None
    for line in lines:
        fields = line.split()
        if fields[1] == "0100007F:%04X" % local and fields[2] == "0100007F:%04X" % remote:
            return int(fields[4].split(":")[0], 16)
    return None


def recent_log(today):
    """The typical log's hours, begun 14 days before `today`, so that the
    bars stand at their levels on the real date (wine's clock is the
    host's, and faketime does not reach it)."""
    log = typical_log()
    log.set_log_start((today - datetime.timedelta(days=14)).strftime("%m-%d-%y"))
    return log


class WindowsDoorTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="busyplot-windoor-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.today = datetime.date.today()
        self.log = recent_log(self.today)
        with open(self.log_path(), "wb") as f:
            f.write(self.log.encode())
        self.before = self.read_log()

    def log_path(self):
        return os.path.join(self.dir, "TIMELOG.BBS")

    def read_log(self):
        with open(self.log_path(), "rb") as f:
            return f.read()

    def write(self, name, text):
        with open(os.path.join(self.dir, name), "w", newline="") as f:
            f.write(text)

    @staticmethod
    def kill(proc):
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        for pipe in (proc.stdout, proc.stderr):
            if pipe:
                pipe.close()

    def board(self, rows=25, extra=(), receive_buffer=None):
        """The Windows board, the caller connected to it (with a receive
        buffer of that many bytes, when given): the process and the
        Caller."""
        self.write("door32.tpl", door32("%HANDLE%"))
        proc = subprocess.Popen(["wine", PROGRAMS["board"], PROGRAMS["exe"], "door32.tpl", "DOOR32.SYS"]
                                + list(extra), cwd=self.dir, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(self.kill, proc)
        line = proc.stdout.readline().decode()
        match = re.match(r"port (\d+)", line)
        if not match:
            self.kill(proc)
            self.fail("the board does not listen: %r %r" % (line, proc.stderr.read()))
        client = socket.socket()
        if receive_buffer:
            client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        client.connect(("127.0.0.1", int(match.group(1))))
        self.addCleanup(client.close)
        caller = Caller(client.fileno(), True, rows=rows, send=client.sendall)
        caller.socket = client
        return proc, caller

    def posix_door(self, rows):
        """The Linux door on the same log, through a loopback board of the
        test's own: its Caller."""
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        client = socket.create_connection(server.getsockname())
        accepted, _ = server.accept()
        server.close()
        os.makedirs(os.path.join(self.dir, "linux"), exist_ok=True)
        self.write(os.path.join("linux", "DOOR32.SYS"), door32(accepted.fileno()))
        env = dict(os.environ, LANG="C", LC_ALL="C", TERM="xterm-256color")
        proc = subprocess.Popen([PROGRAMS["posix"], "--door=" + os.path.join(self.dir, "linux", "DOOR32.SYS")],
                                cwd=self.dir, env=env, pass_fds=[accepted.fileno()],
                                stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
        accepted.close()
        self.addCleanup(self.kill, proc)
        self.addCleanup(client.close)
        caller = Caller(client.fileno(), True, rows=rows, send=client.sendall)
        caller.socket = client
        return proc, caller

    def wait_graph(self, caller, rows=25):
        want = Graph(self.log, today=(self.today.year, self.today.month, self.today.day)).draw(door=True)
        screen_rows = list(range(1, 24)) + [25] if rows == 24 else None
        caller.wait_for(lambda: not caller.terminal.differences(want, rows=screen_rows),
                        "the graph, cell for cell", timeout=20)
        return want, screen_rows

    def assert_only_ansi_bbs(self, caller):
        self.assertEqual(caller.terminal.problems, [], "what a caller's terminal cannot take")
        self.assertEqual(caller.problems, [], "telnet commands the caller did not expect")
        self.assertTrue(caller.naws_asked, "DO NAWS asked")
        self.assertEqual(caller.terminal.scrolled, 0, "the caller's screen scrolled")

    def assert_ends(self, proc, status, within, board=True):
        """The door (behind the board, unless `board` is false) ends with
        `status` within that many seconds, the log as it was."""
        start = time.monotonic()
        try:
            rc = proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.fail("the door did not end")
        took = time.monotonic() - start
        out = proc.stdout.read().decode() if board else ""
        self.assertEqual(rc, status, "exit status; the board printed %r, standard error %r"
                         % (out, proc.stderr.read().decode()[-2000:]))
        if board:
            self.assertIn("status %d" % status, out, "the board saw the door's status")
        self.assertLess(took, within, "the door took too long to end")
        self.assertEqual(self.read_log(), self.before, "the log byte for byte")

    def test_socket_door_shows_the_graph_and_ends_on_q(self):
        proc, caller = self.board()
        want, _ = self.wait_graph(caller)
        # F2, F3 and F1 change nothing; telnet commands and IAC IAC are no keys.
        caller.send(b"\x1bOQ")
        time.sleep(0.4)
        caller.send(b"\x1bOR\xff\xfb\x01\xff\xfd\x03\xff\xff\xff\xfa\x18\x00X\xff\xf0\x1b[A")
        time.sleep(0.4)
        caller.send(b"\x1bOP")
        caller.read_to_end(1.0)
        self.assertIsNone(proc.poll(), "no key so far leaves the door")
        self.assertEqual(caller.terminal.differences(want), [], "the graph as it was")
        windows_grid = [row[:] for row in caller.terminal.grid]
        caller.send(b"q")
        self.assert_ends(proc, 0, within=2)
        caller.read_to_end()
        self.assert_only_ansi_bbs(caller)
        self.assertTrue(caller.terminal.cursor_shown, "the cursor shown at the end")
        self.assertEqual(caller.terminal.text(1).strip(), "", "the screen cleared at the end")
        if self.today != datetime.date.today():
            self.skipTest("midnight passed during the run: no comparison with the Linux door")
        self.compare_with_posix_door(windows_grid, rows=25)

    def compare_with_posix_door(self, windows_grid, rows):
        if not PROGRAMS["posix"]:
            print("the Linux door's screen is not compared: no POSIX program given")
            return
        proc, caller = self.posix_door(rows)
        caller.wait_for(lambda: caller.terminal.grid == windows_grid,
                        "the Linux door's screen to be the Windows door's", timeout=10)
        caller.send(b"q")
        self.assertEqual(proc.wait(timeout=10), 0, proc.stderr.read().decode())

    def test_socket_door_on_24_rows(self):
        proc, caller = self.board(rows=24)
        self.wait_graph(caller, rows=24)
        self.assertTrue(caller.terminal.text(24).startswith(" Q / ESC / F10 Back to the board"))
        caller.send(b"\x1b")
        self.assert_ends(proc, 0, within=2)
        caller.read_to_end()
        self.assert_only_ansi_bbs(caller)

    def test_hang_up_ends_at_once(self):
        for how in ("close", "shutdown"):
            with self.subTest(how):
                proc, caller = self.board()
                self.wait_graph(caller)
                if how == "close":
                    caller.socket.close()
                else:
                    caller.socket.shutdown(socket.SHUT_RDWR)
                self.assert_ends(proc, 129, within=1.0)

    def test_hang_up_while_the_door_waits_to_write(self):
        # A caller that reads nothing more and changes its window size again
        # and again, each size drawn anew, until the door has bytes it
        # cannot send; then it hangs up.
        proc, caller = self.board(receive_buffer=2048)
        self.wait_graph(caller)
        board_port, caller_port = caller.socket.getpeername()[1], caller.socket.getsockname()[1]
        end = time.monotonic() + 15
        for rows in [24, 25] * 400:
            caller.send(bytes([IAC, SB, NAWS, 0, 80, 0, rows, IAC, SE]))
            time.sleep(0.02)
            if (unsent_bytes(board_port, caller_port) or 0) > 50000 or time.monotonic() > end:
                break
        self.assertGreater(unsent_bytes(board_port, caller_port) or 0, 50000,
                           "the door's bytes waiting to be sent")
        self.assertIsNone(proc.poll(), "the door waits to write")
        caller.socket.close()
        self.assert_ends(proc, 129, within=1.0)

    def test_ctrl_c_on_the_doors_console(self):
        # Wine gives a program on a tty a console, and turns Ctrl-C typed
        # there into the console's Ctrl-C event: the board and the door run
        # in a tmux pane, the caller on the socket.
        if not shutil.which("tmux"):
            self.skipTest("tmux is not installed")
        self.write("door32.tpl", door32("%HANDLE%"))
        server = "busyplot-windoor-%d" % os.getpid()
        self.addCleanup(subprocess.run, ["tmux", "-L", server, "kill-server"], stderr=subprocess.DEVNULL)
        subprocess.run(["tmux", "-L", server, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                        "wine '%s' '%s' door32.tpl DOOR32.SYS >out 2>err; echo $? >rc; sleep 60"
                        % (PROGRAMS["board"], PROGRAMS["exe"])], cwd=self.dir, check=True)

        def read(name):
            try:
                with open(os.path.join(self.dir, name)) as f:
                    return f.read()
            except OSError:
                return ""

        end = time.monotonic() + 20
        while not re.search(r"port (\d+)", read("out")) and time.monotonic() < end:
            time.sleep(0.05)
        match = re.search(r"port (\d+)", read("out"))
        self.assertTrue(match, "the board does not listen: %r" % read("err"))
        client = socket.create_connection(("127.0.0.1", int(match.group(1))))
        self.addCleanup(client.close)
        caller = Caller(client.fileno(), True, send=client.sendall)
        self.wait_graph(caller)
        subprocess.run(["tmux", "-L", server, "send-keys", "C-c"], check=True)
        start = time.monotonic()
        while not read("rc").strip() and time.monotonic() < start + 10:
            time.sleep(0.02)
        took = time.monotonic() - start
        self.assertEqual(read("rc").strip(), "255", "exit status; standard error %r" % read("err"))
        self.assertIn("status 255", read("out"))
        self.assertLess(took, 1.5, "the door took too long to end")
        caller.read_to_end()
        self.assertTrue(caller.terminal.cursor_shown, "the end's drawing sent, the cursor shown")
        self.assertEqual(caller.terminal.problems, [])
        self.assertEqual(self.read_log(), self.before, "the log byte for byte")

    def pipe_door(self, stdout=subprocess.PIPE):
        """The door on pipes, as a board that runs a standard-input door
        starts it (wine gives the Windows process pipe handles for the
        host's pipes), with DOOR.SYS: the process and the Caller, who
        reads the door's standard output."""
        self.write("DOOR.SYS", door_sys(page=25))
        proc = subprocess.Popen(["wine", PROGRAMS["exe"], "--door=DOOR.SYS"], cwd=self.dir,
                                stdin=subprocess.PIPE, stdout=stdout, stderr=subprocess.PIPE)
        self.addCleanup(self.kill, proc)
        self.addCleanup(proc.stdin.close)

        def send(data):
            proc.stdin.write(data)
            proc.stdin.flush()

        caller = Caller(proc.stdout.fileno() if proc.stdout else -1, False, send=send)
        return proc, caller

    def test_pipe_door_shows_the_graph_and_ends_on_q(self):
        proc, caller = self.pipe_door()
        want, _ = self.wait_graph(caller)
        caller.send(b"\x1bOQ")
        time.sleep(0.4)
        caller.send(b"\x1bOR")
        caller.read_to_end(1.0)
        self.assertIsNone(proc.poll(), "no key so far leaves the door")
        self.assertEqual(caller.terminal.differences(want), [], "the graph as it was")
        windows_grid = [row[:] for row in caller.terminal.grid]
        caller.send(b"Q")
        self.assert_ends(proc, 0, within=2, board=False)
        caller.read_to_end()
        self.assertEqual(caller.terminal.problems, [], "what a caller's terminal cannot take")
        self.assertEqual(caller.terminal.scrolled, 0, "the caller's screen scrolled")
        self.assertTrue(caller.terminal.cursor_shown, "the cursor shown at the end")
        self.assertEqual(caller.terminal.text(1).strip(), "", "the screen cleared at the end")
        self.assertNotIn(b"\xff", caller.data, "no telnet on a pipe")
        if self.today == datetime.date.today():
            self.compare_with_posix_door(windows_grid, rows=25)

    def test_pipe_door_ends_at_the_end_of_input(self):
        proc, caller = self.pipe_door()
        self.wait_graph(caller)
        proc.stdin.close()
        self.assert_ends(proc, 129, within=1.0, board=False)
        caller.read_to_end(1.0)
        self.assertEqual(caller.terminal.problems, [])

    def test_pipe_door_that_cannot_write_ends_at_the_end_of_input(self):
        # A caller who reads nothing, on an output pipe made as small as
        # Linux allows and nearly full already: the first drawing does not
        # fit, and the door waits to write when the caller hangs up.
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        fcntl.fcntl(write_end, 1031, 4096)  # F_SETPIPE_SZ
        unread = 4096 - 1100
        os.write(write_end, b" " * unread)
        try:
            proc, _ = self.pipe_door(stdout=write_end)
        finally:
            os.close(write_end)

        def held():
            return int.from_bytes(fcntl.ioctl(read_end, termios.FIONREAD, b"\0\0\0\0"), sys.byteorder)

        end = time.monotonic() + 20
        while held() == unread and time.monotonic() < end:
            time.sleep(0.05)
        self.assertGreater(held(), unread, "the door began to draw")
        time.sleep(0.5)
        self.assertIsNone(proc.poll(), "the door waits to write")
        proc.stdin.close()
        self.assert_ends(proc, 129, within=1.0, board=False)
        os.set_blocking(read_end, False)
        sent = os.read(read_end, 8192)[unread:]
        caller = Caller(read_end, False)
        caller.terminal.feed(sent)
        want = Graph(self.log, today=(self.today.year, self.today.month, self.today.day)).draw(door=True)
        self.assertNotEqual(caller.terminal.differences(want), [], "the drawing cut off where it waited")

    def test_links_that_cannot_serve(self):
        cases = [
            ("a handle that is no socket", "DOOR32.SYS", door32(99), 251,
             "the drop file's link 99 is no socket this program has"),
            ("a local caller (link type 0) on no pipe", "DOOR32.SYS", door32(0, link=0), 251,
             "standard input is a console (a local caller), not a pipe"),
            ("a standard-input door on no pipe", "DOOR.SYS", door_sys(), 251,
             "served on Windows only over pipes"),
            ("a serial port", "DOOR32.SYS", door32(1, link=1), 251, "serial"),
            ("damaged DOOR32.SYS", "door32.sys", "2\r\n", 250, "1 line"),
        ]
        for what, name, text, status, says in cases:
            with self.subTest(what):
                self.write(name, text)
                run = subprocess.run(["wine", PROGRAMS["exe"], "--door=" + name], cwd=self.dir,
                                     capture_output=True, timeout=30, stdin=subprocess.DEVNULL)
                self.assertEqual(run.returncode, status, what)
                self.assertIn(says, run.stderr.decode(), what)
                self.assertEqual(run.stdout, b"", what)
                self.assertEqual(self.read_log(), self.before, what)
                os.remove(os.path.join(self.dir, name))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--busyplot-exe", required=True)
    parser.add_argument("--board-exe", required=True)
    parser.add_argument("--posix-busyplot", default="")
    args, rest = parser.parse_known_args()
    if not shutil.which("wine"):
        print("skipped: wine is not installed")
        sys.exit(SKIP_EXIT_CODE)
    PROGRAMS.update(exe=os.path.abspath(args.busyplot_exe), board=os.path.abspath(args.board_exe),
                    posix=os.path.abspath(args.posix_busyplot) if args.posix_busyplot else None)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

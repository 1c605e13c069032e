"""busyplot --door as a board runs it: a loopback "board" that accepts a
caller's telnet connection and starts the door with the socket and a
DOOR32.SYS, and a standard-input door on a pty with a DOOR.SYS. The
caller's screen is read back in a code page 437 terminal of the harness
(BbsTerminal), cell for cell; the log must stay byte for byte as it was."""

import os
import signal
import socket
import struct
import subprocess
import termios
import fcntl
import time

import busyplot_terminal as bt
from harness.door_caller import IAC, NAWS, SB, SE, Caller, door32, door_sys
from harness.pc_screens import Graph, typical_log
from harness.run_env import PROGRAMS, TYPICAL_DATE, fake_date_env


class DoorTest(bt.TerminalTest):

    def setUp(self):
        super().setUp()
        self.log = typical_log()
        self.write_log(self.log.encode())
        self.before = self.read_log()

    def env(self, speed=None):
        env = dict(os.environ)
        env.update(fake_date_env(TYPICAL_DATE))
        if speed:  # a clock that runs `speed` times as fast, waits too
            env["FAKETIME"] = "@%s x%d" % (TYPICAL_DATE, speed)
            env["FAKETIME_DONT_FAKE_MONOTONIC"] = "0"
        env["LANG"] = env["LC_ALL"] = "C"  # the locale must not matter
        env["TERM"] = "xterm-256color"
        return env

    def drop_file(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        return path

    def board(self, minutes=30, rows=25, extra=(), speed=None):
        """The loopback board: a caller connects, the board starts the door
        with the accepted socket; gives the process and the Caller."""
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        client = socket.create_connection(server.getsockname())
        accepted, _ = server.accept()
        server.close()
        path = self.drop_file("DOOR32.SYS", door32(accepted.fileno(), minutes))
        proc = subprocess.Popen([PROGRAMS["busyplot"], "--door=" + path] + list(extra),
                                cwd=self.dir, env=self.env(speed), pass_fds=[accepted.fileno()],
                                stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
        accepted.close()
        self.addCleanup(self.kill, proc)
        self.addCleanup(client.close)
        caller = Caller(client.fileno(), True, rows=rows, send=client.sendall)
        caller.socket = client
        return proc, caller

    def pty_door(self, text, name="DOOR.SYS", rows=24, extra=()):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, 80, 0, 0))
        path = self.drop_file(name, text)
        proc = subprocess.Popen(["setsid", "--ctty", PROGRAMS["busyplot"], "--door=" + path]
                                + list(extra), cwd=self.dir, env=self.env(), stdin=slave,
                                stdout=slave, stderr=subprocess.PIPE, close_fds=True)
        os.close(slave)
        self.addCleanup(self.kill, proc)
        self.addCleanup(os.close, master)
        return proc, Caller(master, False, rows=rows)

    @staticmethod
    def kill(proc):
        if proc.poll() is None:
            proc.kill()
            proc.wait()

    def wait_graph(self, caller, rows=25):
        want = Graph(self.log).draw(door=True)
        screen_rows = list(range(1, 24)) + [25] if rows == 24 else None
        caller.wait_for(lambda: not caller.terminal.differences(want, rows=screen_rows),
                        "the graph, cell for cell")
        return want, screen_rows

    def assert_only_ansi_bbs(self, caller):
        self.assertEqual(caller.terminal.problems, [], "what a caller's terminal cannot take")
        self.assertEqual(caller.problems, [], "telnet commands the caller did not expect")
        self.assertEqual(caller.naws_asked, caller.telnet, "DO NAWS asked on telnet only")
        self.assertEqual(caller.terminal.scrolled, 0, "the caller's screen scrolled")

    def assert_ends(self, proc, status, within=1.0):
        start = time.monotonic()
        try:
            rc = proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.fail("the door did not end")
        self.assertLess(time.monotonic() - start, within + 0.5, "the door took too long to end")
        self.assertEqual(rc, status, "exit status; standard error: %r" % proc.stderr.read())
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
        caller.send(b"q")
        self.assert_ends(proc, 0, within=2)
        caller.read_to_end()
        self.assert_only_ansi_bbs(caller)
        self.assertTrue(caller.terminal.cursor_shown, "the cursor shown at the end")
        self.assertEqual(caller.terminal.text(1).strip(), "", "the screen cleared at the end")

    def test_socket_door_on_24_rows(self):
        proc, caller = self.board(rows=24)
        self.wait_graph(caller, rows=24)
        self.assertTrue(caller.terminal.text(24).startswith(" Q / ESC / F10 Back to the board"))
        caller.send(b"\x1b")
        self.assert_ends(proc, 0, within=2)
        caller.read_to_end()
        self.assert_only_ansi_bbs(caller)

    def test_socket_door_told_a_new_window_size(self):
        proc, caller = self.board()
        self.wait_graph(caller)
        caller.send(bytes([IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE]))
        self.wait_graph(caller, rows=24)  # drawn with no key pressed
        caller.send(b"q")
        self.assert_ends(proc, 0, within=2)
        caller.read_to_end()
        self.assert_only_ansi_bbs(caller)

    def test_hang_up_ends_at_once(self):
        proc, caller = self.board()
        self.wait_graph(caller)
        caller.socket.shutdown(socket.SHUT_RDWR)
        self.assert_ends(proc, 129)

    def test_time_left_and_idle_limit(self):
        # A clock 30 times as fast: a minute takes two seconds.
        for minutes, extra, status, line in (
                (1, [], 249, "Your time is up: back to the board."),
                (30, ["--idle-limit=1"], 248, "No key for 1 minute: back to the board.")):
            with self.subTest(status=status):
                proc, caller = self.board(minutes=minutes, extra=extra, speed=30)
                self.wait_graph(caller)
                self.assert_ends(proc, status, within=4)
                caller.read_to_end()
                self.assertEqual(caller.terminal.text(1).rstrip(), line)
                self.assert_only_ansi_bbs(caller)

    def test_pty_door_with_door_sys(self):
        proc, caller = self.pty_door(door_sys(page=24), rows=24)
        want, rows = self.wait_graph(caller, rows=24)
        caller.send(b"\x1bOQ")
        time.sleep(0.5)
        caller.send(b"\x1bOR")
        caller.read_to_end(0.8)
        self.assertEqual(caller.terminal.differences(want, rows=rows), [], "F2, F3 do nothing")
        caller.send(b"\x1b[21~")
        self.assert_ends(proc, 0, within=2)
        caller.read_to_end()
        self.assert_only_ansi_bbs(caller)

    def test_pipe_door_with_dorinfo(self):
        # No terminal at all: pipes both ways; the rows come from the probe.
        lines = ["Board", "Sys", "Op", "COM0", "0 BAUD,N,8,1", "0", "A", "Caller", "Here", "1",
                 "100", "30", "-1"]
        path = self.drop_file("dorinfo1.def", "\n".join(lines) + "\n")
        proc = subprocess.Popen([PROGRAMS["busyplot"], "--door=" + path], cwd=self.dir,
                                env=self.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        self.addCleanup(self.kill, proc)

        def send(data):
            proc.stdin.write(data)
            proc.stdin.flush()

        caller = Caller(proc.stdout.fileno(), False, rows=24, send=send)
        self.wait_graph(caller, rows=24)
        self.assertEqual(caller.terminal.reports_asked, 1, "one cursor-position probe")
        send(b"\x1bOQ")
        time.sleep(0.3)
        send(b"D")  # the plain character of F10's code leaves too
        self.assert_ends(proc, 0, within=2)
        caller.read_to_end()
        self.assert_only_ansi_bbs(caller)

    def test_pipe_door_end_of_input(self):
        path = self.drop_file("DORINFO1.DEF", "\r\n".join(["x"] * 9 + ["1", "x", "30"]) + "\r\n")
        proc = subprocess.Popen([PROGRAMS["busyplot"], "--door=" + path], cwd=self.dir,
                                env=self.env(), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        self.addCleanup(self.kill, proc)
        caller = Caller(proc.stdout.fileno(), False, send=lambda d: None)
        caller.wait_for(lambda: caller.terminal.reports_asked, "the probe")
        caller.read_to_end(1.5)  # no answer: 25 rows after the probe's second
        self.wait_graph(caller)
        proc.stdin.close()
        self.assert_ends(proc, 129)

    def test_pty_door_hang_up(self):
        proc, caller = self.pty_door(door_sys(page=25, lines=31), rows=25)
        self.wait_graph(caller)
        os.kill(proc.pid, signal.SIGHUP)
        self.assert_ends(proc, 129)

    def test_ascii_caller(self):
        proc, caller = self.pty_door(door_sys(graphics="NG", page=25), rows=25)
        caller.wait_for(lambda: "Back to the board" in caller.terminal.text(25), "the key line")
        caller.wait_for(lambda: caller.terminal.text(2).startswith("100|"), "the axis")
        self.assertIn("#", "".join(caller.terminal.text(r) for r in range(2, 22)), "bars as #")
        caller.send(b"Q")
        self.assert_ends(proc, 0, within=2)
        caller.read_to_end()
        self.assertTrue(all(b < 0x80 for b in caller.data), "7-bit ASCII only")
        self.assertNotRegex(caller.data, rb"\x1b\[[0-9;]*[34][0-7][;m]", "no colour")

    def test_drop_files_that_cannot_serve(self):
        cases = [
            ("no file", None, "DOOR32.SYS", 250, "cannot be read"),
            ("another name", "x\r\n" * 11, "CHAIN.TXT", 250, "not a drop file"),
            ("damaged DOOR32.SYS", "2\r\n", "door32.sys", 250, "1 line"),
            ("damaged DOOR.SYS", door_sys(graphics="XX"), "DOOR.SYS", 250, "line 20"),
            ("damaged DORINFO1.DEF", "a\nb\n", "DORINFO1.DEF", 250, "2 lines"),
            ("a serial port", door32(1, link=1), "DOOR32.SYS", 251, "serial"),
            ("no such socket", door32(99), "DOOR32.SYS", 251, "no socket"),
        ]
        for what, text, name, status, says in cases:
            with self.subTest(what):
                path = os.path.join(self.dir, name)
                if text is not None:
                    with open(path, "w", newline="") as f:
                        f.write(text)
                run = subprocess.run([PROGRAMS["busyplot"], "--door=" + path], cwd=self.dir,
                                     env=self.env(), capture_output=True, timeout=10,
                                     stdin=subprocess.DEVNULL)
                self.assertEqual(run.returncode, status, what)
                self.assertIn(says, run.stderr.decode(), what)
                self.assertEqual(run.stdout, b"", what)
                self.assertEqual(self.read_log(), self.before, what)
                if text is not None:
                    os.remove(path)


if __name__ == "__main__":
    bt.main(tools=("faketime", "setsid"))

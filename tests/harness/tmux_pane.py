"""busyplot in a tmux pane: its own server socket, its own temporary
directory, a fake date. A small shell script keeps the pane alive after the
run and leaves the exit code, the process id and the tty modes in files. The
pane is read with capture-pane into a Screen; tmux's own cursor_x and
cursor_y are zero-based."""

import os
import subprocess
import time

from .run_env import POLL_INTERVAL, PROGRAMS, TIMEOUT, TYPICAL_DATE, fake_date_env, shell_quote
from .screen_model import COLUMNS, ROWS, Screen, screen_differences

_RUN_SCRIPT = """\
cd {dir} || exit 99
ulimit -c 0
cat prelude
stty -g > stty.before
tmux wait-for go-{socket}
sh -c 'echo $$ > pid.new && mv pid.new pid && exec "$@"' sh env {env} {program}
echo $? > rc.new
stty -g > stty.after
mv rc.new rc
exec sleep 100000
"""

_MODES = ("cursor_flag mouse_any_flag mouse_button_flag mouse_standard_flag mouse_sgr_flag "
          "mouse_all_flag wrap_flag keypad_cursor_flag keypad_flag insert_flag alternate_on")

_pane_count = 0


class Pane:
    """One tmux server with one pane of the given size, running busyplot in
    `directory` once start() is called."""

    def __init__(self, directory, width=COLUMNS, height=ROWS, prelude=b"", date=TYPICAL_DATE,
                 record_output=False, frozen_clock=False, term=None):
        global _pane_count
        _pane_count += 1
        self.socket = "busyplot-acc-%d-%d" % (os.getpid(), _pane_count)
        self.dir = directory
        self.width, self.height = width, height
        self.prelude = prelude
        self.date = date
        self.frozen_clock = frozen_clock
        self.record_output = record_output
        self.term = term  # TERM for the program, else the one tmux sets
        self.started = False
        self.last_screen = None
        self._ended_at = None
        self.socket_path = None

    # -- tmux
    def tmux(self, *args, check=True):
        out = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "-u", *args],
                             capture_output=True, text=True)
        if check and out.returncode != 0:
            raise RuntimeError("tmux %s: %s" % (" ".join(args), out.stderr.strip()))
        return out.stdout

    def start(self):
        with open(os.path.join(self.dir, "prelude"), "wb") as f:
            f.write(self.prelude)
        variables = fake_date_env(self.date, self.frozen_clock)
        if self.term:
            variables["TERM"] = self.term
        env = " ".join("%s=%s" % (k, shell_quote(v)) for k, v in variables.items())
        script = _RUN_SCRIPT.format(dir=shell_quote(self.dir), socket=self.socket, env=env,
                                    program=shell_quote(PROGRAMS["busyplot"]))
        with open(os.path.join(self.dir, "run.sh"), "w") as f:
            f.write(script)
        self.tmux("new-session", "-d", "-s", "acc", "-x", str(self.width), "-y", str(self.height),
                  "sh " + shell_quote(os.path.join(self.dir, "run.sh")))
        self.started = True
        self.socket_path = self.display("#{socket_path}")
        self.tmux("set-option", "-g", "status", "off")
        self.tmux("set-option", "-g", "remain-on-exit", "on")
        self.resize(self.width, self.height)
        if self.record_output:
            self.tmux("pipe-pane", "-O", "-t", "acc", "cat >> " + shell_quote(self.path("output")))
        if self.prelude:
            want = self.prelude.decode("utf-8", "replace").split("\n")[0][:self.width]
            self.wait(lambda s: s.text(1).startswith(want), "the text printed before the run")
        self.tmux("wait-for", "-S", "go-" + self.socket)
        return self

    def kill(self):
        if self.started:
            self.tmux("kill-server", check=False)
            self.started = False
            # The server leaves its socket behind.
            if self.socket_path and os.path.basename(self.socket_path) == self.socket:
                try:
                    os.unlink(self.socket_path)
                except FileNotFoundError:
                    pass

    def path(self, name):
        return os.path.join(self.dir, name)

    def resize(self, width, height):
        self.width, self.height = width, height
        self.tmux("resize-window", "-t", "acc", "-x", str(width), "-y", str(height))

    # -- reading the pane
    def capture(self):
        text = self.tmux("capture-pane", "-p", "-e", "-N", "-t", "acc")
        self.last_screen = Screen.from_capture(text, self.width, self.height)
        return self.last_screen

    def plain_text(self):
        """The characters alone, as capture-pane gives them without escapes."""
        return self.tmux("capture-pane", "-p", "-t", "acc").split("\n")[:self.height]

    def display(self, fmt):
        return self.tmux("display-message", "-p", "-t", "acc", fmt).strip()

    def modes(self):
        values = self.display(" ".join("#{%s}" % m for m in _MODES.split())).split()
        return dict(zip(_MODES.split(), values))

    def cursor(self):
        x, y, flag = self.display("#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x), int(y), flag == "1"

    # Once busyplot has ended, the pane may still be reading its last bytes;
    # a wait goes on this long after the end, then fails without waiting out
    # the whole timeout.
    AFTER_END = 1.0

    def poll(self, look, done, timeout=TIMEOUT):
        """Calls look() until done(result) holds; gives (True, result), or
        (False, the last result) at the timeout."""
        deadline = time.monotonic() + timeout
        while True:
            result = look()
            if done(result):
                return True, result
            now = time.monotonic()
            if self.ended():
                deadline = min(deadline, self._ended_at + self.AFTER_END)
            if now > deadline:
                return False, result
            time.sleep(POLL_INTERVAL)

    def wait(self, predicate, what, timeout=TIMEOUT):
        """Polls the pane until predicate(screen) holds; fails with the
        last screen."""
        ok, screen = self.poll(self.capture, predicate, timeout)
        if not ok:
            raise AssertionError("timed out waiting for %s%s; the pane shows:\n%s"
                                 % (what, self._end_note(), screen.dump()))
        return screen

    def wait_screen(self, want, what, region=None, timeout=TIMEOUT):
        """Waits until the pane shows the Screen `want` (within `region`)."""
        ok, screen = self.poll(self.capture,
                               lambda s: not screen_differences(s, want, region), timeout)
        if not ok:
            diff = screen_differences(screen, want, region)
            raise AssertionError(
                "timed out waiting for %s%s; differences:\n  %s\nthe pane shows:\n%s\nwanted:\n%s"
                % (what, self._end_note(), "\n  ".join(diff), screen.dump(), want.dump()))
        return screen

    def _end_note(self):
        rc = self.exit_code()
        return "" if rc is None else " (busyplot ended with exit code %d)" % rc

    # -- input
    def keys(self, *names):
        self.tmux("send-keys", "-t", "acc", *names)

    def send_hex(self, data):
        self.tmux("send-keys", "-t", "acc", "-H", *["%02x" % b for b in data])

    # -- the process
    def pid(self):
        deadline = time.monotonic() + TIMEOUT
        while not os.path.exists(self.path("pid")):
            if time.monotonic() > deadline:
                raise AssertionError("busyplot never started")
            time.sleep(POLL_INTERVAL)
        with open(self.path("pid")) as f:
            return int(f.read())

    def exit_code(self):
        try:
            with open(self.path("rc")) as f:
                code = int(f.read())
        except (FileNotFoundError, ValueError):
            return None
        if self._ended_at is None:
            self._ended_at = time.monotonic()
        return code

    def ended(self):
        return self.exit_code() is not None

    def wait_exit(self, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while not self.ended():
            if time.monotonic() > deadline:
                raise AssertionError("busyplot did not end; the pane shows:\n" + self.capture().dump())
            time.sleep(POLL_INTERVAL)
        return self.exit_code()

    def signal(self, signum):
        os.kill(self.pid(), signum)

    def tty_modes(self):
        with open(self.path("stty.before")) as f:
            before = f.read().strip()
        with open(self.path("stty.after")) as f:
            after = f.read().strip()
        return before, after

    def output(self):
        """What busyplot wrote to the pane so far (record_output only)."""
        try:
            with open(self.path("output"), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""



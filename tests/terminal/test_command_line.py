"""The command line of the built program: a table of argument lists with
their exit codes and outputs, and --print in each format on a fixed log and
a fixed date, compared with checked-in expected files and, independently,
with the model of the graph screen: the text line by line, the ANSI form
rendered in tmux cell by cell, the bulletin decoded as code page 437, the
JSON parsed and compared with the record."""

import json
import os
import re
import shutil
import stat
import struct
import subprocess
import time

import busyplot_terminal as bt
from harness.pc_screens import Graph, typical_log
from harness.run_env import PROGRAMS, TYPICAL_DATE, fake_date_env, shell_quote
from harness.emulator import Emulator
from harness.screen_model import CP437, Screen, cp437_text, screen_differences

EXPECTED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "expected")
VERSION = os.environ.get("BUSYPLOT_VERSION", "")


def printed_log():
    """The typical log with hour 5 above the capacity (capped, the "*")."""
    log = typical_log()
    log.hour_minutes[5] = 900
    log.hour_minutes[23] = 2
    return log


def print_formats():
    """The formats --print takes, as the program's --help lists them ("FORMAT
    is text, ansi, ... or svg", maybe over more than one line)."""
    help_text = subprocess.run([PROGRAMS["busyplot"], "--help"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, check=True).stdout.decode()
    match = re.search(r"FORMAT is ((?:[a-z0-9]+,\s+)*[a-z0-9]+\s+or\s+[a-z0-9]+)", help_text)
    if not match:
        raise AssertionError("--help lists no formats:\n" + help_text)
    return re.split(r",\s+|\s+or\s+", match.group(1))


def expected(name):
    with open(os.path.join(EXPECTED, name), "rb") as f:
        return f.read()


class CommandLineTest(bt.TerminalTest):

    def run_busyplot(self, *args, cwd=None, date=TYPICAL_DATE, timeout=10, stdout=subprocess.PIPE):
        env = dict(os.environ, **fake_date_env(date))
        return subprocess.run([PROGRAMS["busyplot"], *args], cwd=cwd or self.dir,
                              stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                              env=env, timeout=timeout)

    def test_argument_lists(self):
        self.write_log(printed_log())
        os.mkdir(os.path.join(self.dir, "sub"))
        usage_start = b"Usage: busyplot [OPTION]..."
        graph_first_line = b"      Percentage of hourly system usage for 01-10-90 to 15-10-90 (14 days)\n"
        # (arguments, exit code, stdout starts with, stderr: a regular expression)
        cases = [
            ([], 254, b"", rb"busyplot: needs a terminal on standard input and output\n"),
            (["-h"], 0, usage_start, rb""),
            (["--help"], 0, usage_start, rb""),
            (["--help", "-C", "/nonexistent"], 0, usage_start, rb""),
            (["--version"], 0, ("busyplot %s\n" % VERSION).encode(), rb""),
            (["--bogus"], 2, b"", rb"busyplot: unknown option '--bogus'\nUsage: busyplot "),
            (["-x", "--help"], 2, b"", rb"busyplot: unknown option '-x'\nUsage: "),
            (["TIMELOG.BBS"], 2, b"", rb"busyplot: unexpected argument 'TIMELOG.BBS'\nUsage: "),
            (["--print", "json"], 2, b"", rb"busyplot: unexpected argument 'json'\nUsage: "),
            (["--print=pdf"], 2, b"", rb"busyplot: unknown print format .pdf. .*\nUsage: "),
            (["--charset=latin1"], 2, b"", rb"busyplot: unknown charset 'latin1' .*\nUsage: "),
            (["-C"], 2, b"", rb"busyplot: option '-C' requires an argument\nUsage: "),
            (["-C", "missing"], 1, b"", rb"busyplot: missing: No such file or directory\n"),
            (["--directory=TIMELOG.BBS", "--print"], 1, b"",
             rb"busyplot: TIMELOG.BBS: Not a directory\n"),
            (["--print"], 0, graph_first_line, rb""),
            (["--print=text", "--charset=vt100"], 0, graph_first_line, rb""),
            (["-C", "sub", "--print"], 1, b"", rb"busyplot: TIMELOG.BBS: No such file or directory\n"),
            (["--directory=sub", "--print=json"], 1, b"",
             rb"busyplot: TIMELOG.BBS: No such file or directory\n"),
            (["-C", "..", "--print"], 0, graph_first_line, rb""),
            (["-C", "/nonexistent", "-C", "..", "--print"], 0, graph_first_line, rb""),
        ]
        for args, code, out_start, err in cases:
            with self.subTest(args=args):
                # From sub/, where ".." is the log's directory.
                run = self.run_busyplot(*args, cwd=os.path.join(self.dir, "sub") if ".." in args else None)
                self.assertEqual(run.returncode, code, run.stderr)
                self.assertTrue(run.stdout.startswith(out_start), run.stdout[:300])
                if not out_start:
                    self.assertEqual(run.stdout, b"")
                self.assertRegex(run.stderr, b"^" + err + (b"" if err.endswith(b" ") or
                                                           err.endswith(b": ") else b"$"))
        # Standard output that takes no byte: one line says so, exit 1.
        for args in (["--help"], ["--version"], ["--print"], ["--print=json"]):
            with self.subTest(args=args, stdout="/dev/full"):
                with open("/dev/full", "wb") as full:
                    run = self.run_busyplot(*args, stdout=full)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertEqual(run.stderr, b"busyplot: write error: No space left on device\n")
        help_text = self.run_busyplot("--help").stdout
        usage_error = self.run_busyplot("--bogus").stderr
        self.assertTrue(usage_error.endswith(help_text), "the usage of an error is --help's")
        for option in (b"--directory=DIR", b"--print[=FORMAT]", b"--charset=CHARSET", b"--version"):
            self.assertIn(option, help_text)

    def test_print_errors_name_the_file_and_never_write(self):
        cases = [
            ("missing", None, 1, "No such file or directory"),
            ("a directory", "dir", 1, "Is a directory"),
            ("a FIFO", "fifo", 1, "not a regular file"),
            ("empty", b"", 100, "shorter than 71 bytes"),
            ("70 bytes", printed_log().encode()[:70], 100, "shorter than 71 bytes"),
        ]
        for name, content, code, reason in cases:
            with self.subTest(name):
                path = self.log_path()
                if os.path.isdir(path):
                    os.rmdir(path)
                elif os.path.lexists(path):
                    os.unlink(path)
                if content == "dir":
                    os.mkdir(path)
                elif content == "fifo":
                    os.mkfifo(path)
                elif content is not None:
                    self.write_log(content)
                run = self.run_busyplot("--print")
                self.assertEqual(run.returncode, code)
                self.assertEqual(run.stdout, b"")
                self.assertEqual(run.stderr.decode(), "busyplot: TIMELOG.BBS: %s\n" % reason)
                if isinstance(content, bytes):
                    self.assertEqual(self.read_log(), content, "the log untouched")

    def test_read_only_log_prints_and_stays_as_it_was(self):
        data = printed_log().encode() + b"tail beyond the record"
        self.write_log(data)
        os.chmod(self.log_path(), 0o444)
        before = os.stat(self.log_path())
        formats = print_formats()
        self.assertIn("text", formats)
        for fmt in formats:
            with self.subTest(fmt):
                run = self.run_busyplot("--print=" + fmt)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertNotEqual(run.stdout, b"")
                self.assertEqual(run.stderr, b"")
        after = os.stat(self.log_path())
        self.assertEqual(self.read_log(), data)
        self.assertEqual((after.st_mtime_ns, stat.S_IMODE(after.st_mode)),
                         (before.st_mtime_ns, 0o444))
        # Nothing else appeared in the directory.
        self.assertEqual(sorted(os.listdir(self.dir)), ["TIMELOG.BBS"])

    # -- the formats of the fixed log on the fixed date

    def printed(self, fmt):
        self.write_log(printed_log())
        run = self.run_busyplot("--print=" + fmt)
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        return run.stdout

    def model(self):
        graph = Graph(printed_log())
        self.assertTrue(graph.values_capped)
        return graph.draw().looks()

    def test_text(self):
        out = self.printed("text")
        self.assertEqual(out, expected("print.txt"))
        self.assertEqual(self.run_busyplot("--print").stdout, out, "text is the default")
        want = [line.rstrip() for line in self.model().lines()]
        self.assertEqual(out.decode("utf-8").split("\n"), want + [""])
        self.assertEqual(want[24][54], "*", "the capped mark on the status line")

    def test_text_and_ansi_in_ascii(self):
        self.write_log(printed_log())
        want = [line.rstrip() for line in self.model().lines()]
        for fmt in ("text", "ansi"):
            with self.subTest(fmt):
                run = self.run_busyplot("--print=" + fmt, "--charset=ascii")
                self.assertEqual((run.returncode, run.stderr), (0, b""))
                self.assertTrue(all(b < 0x80 for b in run.stdout), "7-bit only")
                rows = re.sub(rb"\x1b\[[0-9;]*m", b"", run.stdout).decode("ascii").split("\n")
                self.assertEqual(len(rows), 26)
                for got, line in zip(rows, want):
                    # Letters and digits as they are; lines and blocks as | - + #.
                    mapped = "".join(c if c.isascii() else "#" if c == "\u2588" else
                                     "|" if c == "\u2502" else "-" if c == "\u2500" else "+"
                                     for c in line)
                    self.assertEqual(got.rstrip(), mapped, "the row of %r" % line)

    def test_ansi_rendered_in_tmux(self):
        if shutil.which("tmux") is None:
            self.skipTest("tmux not installed")
        out = self.printed("ansi")
        self.assertEqual(out, expected("print.ansi"))
        for line in out.split(b"\n")[:-1]:
            self.assertTrue(line.endswith(b"\x1b[0m"), "each row ends with a reset: %r" % line[-12:])
        plain = re.sub(rb"\x1b\[[0-9;]*m", b"", out).decode("utf-8")
        self.assertEqual([line.rstrip() for line in plain.split("\n")],
                         self.printed("text").decode("utf-8").split("\n"),
                         "the same characters as the text")
        path = os.path.join(self.dir, "graph.ansi")
        with open(path, "wb") as f:
            f.write(out)
        # One row more than the graph, so that the last line end does not scroll it.
        socket = "busyplot-print-%d" % os.getpid()
        tmux = ["tmux", "-L", socket, "-f", "/dev/null", "-u"]
        subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "26",
                               "printf '\\033[H\\033[2J'; cat %s; exec sleep 100" % shell_quote(path)],
                       check=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.addCleanup(subprocess.run, tmux + ["kill-server"], capture_output=True)
        # The printed forms draw the console's normal colours as black, as
        # the PC showed them, where the interactive run leaves the terminal's own.
        want = Screen([[c._replace(bg=0) if c.bg is None else c for c in row]
                          for row in self.model().rows])
        screen = None
        for _ in range(250):
            capture = subprocess.run(tmux + ["capture-pane", "-p", "-e", "-N"], capture_output=True,
                                     text=True, check=True).stdout
            screen = Screen.from_capture(capture, 80, 25)
            if not screen_differences(screen, want):
                break
            time.sleep(0.02)
        self.assertEqual(screen_differences(screen, want, limit=40), [], screen.dump())

    def test_ans_is_code_page_437_of_the_text(self):
        whole = self.printed("ans")
        self.assertEqual(whole, expected("print.ans"))
        # The picture, the end-of-file byte, and the 128-byte SAUCE record.
        out, eof, sauce = whole[:-129], whole[-129:-128], whole[-128:]
        self.assertEqual(eof, b"\x1a")
        fields = struct.unpack("<5s2s35s20s20s8sIBBHHHHBB22s", sauce)
        self.assertEqual(fields, (b"SAUCE", b"00", b"Hourly system usage".ljust(35), b" " * 20,
                                  b"busyplot".ljust(20), b"19901015", len(out), 1, 1, 80, 25, 0, 0,
                                  0, 0, b"IBM VGA".ljust(22, b"\0")))
        self.assertTrue(out.endswith(b"\x1b[0m"), out[-12:])
        self.assertEqual(out.count(b"\r\n"), 24, "CR LF between the rows, none after the last")
        self.assertNotIn(b"\n", out.replace(b"\r\n", b""), "CR LF line ends only")
        plain = re.sub(rb"\x1b\[[0-9;]*m", b"", out)
        rows = plain.split(b"\r\n")
        self.assertEqual([cp437_text(r).rstrip() for r in rows if r] +
                         [""] * (25 - len([r for r in rows if r])),
                         [line.rstrip() for line in self.model().lines()])
        self.assertIn(b"\xdb\xdb", out, "full blocks as the byte 0xDB")
        self.assertIn(b"\xb3", out, "the axis as the byte 0xB3")

    def test_ans_on_a_screen_of_25_rows_keeps_its_first_row(self):
        # A caller's terminal of 80 x 25 that stops at the end-of-file byte,
        # as ANSI viewers do: no row may scroll away, every cell as the
        # graph's, a bright foreground as bold on its normal colour.
        whole = self.printed("ans")
        terminal = Emulator(80, 25)
        shown = whole[:whole.index(b"\x1a")]
        terminal.feed("".join(chr(b) if b < 0x80 else CP437[b] for b in shown).encode("utf-8"))
        self.assertEqual(terminal.problems, [])

        def as_pc(look):
            fg = look.fg + 8 if "bold" in look.attrs and look.fg is not None else look.fg
            return look._replace(fg=fg, bg=0 if look.bg is None else look.bg,
                                 attrs=look.attrs - {"bold"})
        got = Screen([[as_pc(c) for c in row] for row in terminal.screen().rows])
        want = Screen([[c._replace(bg=0) if c.bg is None else c for c in row]
                       for row in self.model().rows])
        self.assertEqual(got.lines()[0], want.lines()[0], "the title on the first row")
        self.assertEqual(screen_differences(got, want, limit=40), [], got.dump())

    def test_json_of_the_record(self):
        log = printed_log()
        data = json.loads(self.printed("json"))
        graph = Graph(log)
        days = graph.day_count
        self.assertEqual(set(data), {"log_start", "today", "log_start_date", "today_date", "days",
                                     "hours", "tail_words", "capped"})
        self.assertEqual((data["log_start"], data["today"], data["days"], data["capped"]),
                         ("10-01-90", "10-15-90", 14, True))
        self.assertEqual((data["log_start_date"], data["today_date"]), ("1990-10-01", "1990-10-15"))
        self.assertEqual(data["tail_words"], log.tail_words)
        self.assertEqual([h["minutes"] for h in data["hours"]], log.hour_minutes,
                         "minutes as stored, before the cap")
        want_percent = [5 * min(min(m, 60 * days) // (3 * days), 20) for m in log.hour_minutes]
        self.assertEqual([h["percent"] for h in data["hours"]], want_percent)
        self.assertEqual(want_percent[:6], [50, 0, 5, 95, 100, 100])
        self.assertEqual(want_percent[23], 0, "2 minutes are less than a level")
        self.assertEqual(set(map(frozenset, data["hours"])), {frozenset(("minutes", "percent"))})

    def test_json_log_start_text_and_dates(self):
        # (LogStart bytes, length byte, date, log_start, today, days, capped,
        # log_start_date); None: the days and the cap as the model of the
        # start-up gives them. today_date is the date run on.
        cases = [
            (b'1"\\\x01\x82-9', 7, TYPICAL_DATE, '1"\\\u263a\u00e9-9', "10-15-90", None, None,
             None),
            (b"10-15-90", 8, TYPICAL_DATE, "10-15-90", "10-15-90", 1, True, "1990-10-15"),
            (b"10-20-90", 8, TYPICAL_DATE, "10-20-90", "10-15-90", -5, False, "1990-10-20"),
            (b"10-01-90", 12, TYPICAL_DATE, "10-01-90", "10-15-90", 14, True, "1990-10-01"),
            (b"10-01-90", 2, TYPICAL_DATE, "10", "10-15-90", None, None, None),
            (b"12-31-99", 8, "2000-01-01 12:00:00", "12-31-99", "01-01-00", 1, True, "1999-12-31"),
            (b"02-30-90", 8, TYPICAL_DATE, "02-30-90", "10-15-90", None, None, None),
        ]
        for chars, length, date, log_start, today, days, capped, log_start_date in cases:
            with self.subTest(log_start=log_start, length=length):
                log = printed_log()
                log.log_start_chars[:len(chars)] = chars
                log.log_start_length = length
                self.write_log(log)
                run = self.run_busyplot("--print=json", date=date)
                self.assertEqual(run.returncode, 0, run.stderr)
                data = json.loads(run.stdout)
                self.assertEqual((data["log_start"], data["today"]), (log_start, today))
                self.assertEqual((data["log_start_date"], data["today_date"]),
                                 (log_start_date, date[:10]))
                if days is None:
                    graph = Graph(log, tuple(int(x) for x in date[:10].split("-")))
                    days, capped = graph.day_count, graph.values_capped
                self.assertEqual((data["days"], data["capped"]), (days, capped))
                self.assertEqual(data["tail_words"], log.tail_words)


if __name__ == "__main__":
    bt.main(tools=("faketime",))

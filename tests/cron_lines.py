"""Each crontab line of the README (its ```crontab blocks) and of the man
page (its EXAMPLES that hold crontab lines), run as cron runs it: /bin/sh -c
with nothing of the test's environment (env -i), cron's own variables
(PATH=/usr/bin:/bin, SHELL, HOME, LOGNAME) and the block's assignments.

The sysop's places are made in a temporary directory: /srv/bbs, /var/www/html
and /usr/local/bin in the lines are put there (the last holds the built
program, as the install from source puts it, and a stand-in for mail that
keeps what it is given). Each line runs twice: on a log, where it must print
nothing, mail one 7-bit graph or leave exactly the new page or bulletin; and
with the log gone, where it must mail nothing and leave the old files as
they were, with nothing new beside them.
  cron_lines.py SOURCE_DIR BUSYPLOT MAKE_SAMPLE_LOG
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE, BUSYPLOT, MAKE_SAMPLE_LOG = sys.argv[1:4]
CRON_PATH = "/usr/bin:/bin"
# minute hour day month weekday, then the command.
CRON_LINE = re.compile(r"^(@\w+|(?:[0-9*/,-]+\s+){4}[0-9*/,A-Za-z-]+)\s+(.+)$")
ASSIGNMENT = re.compile(r"^([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(.*)$")

MAIL_STAND_IN = """#!/bin/sh
# The test's mail: keeps the subject, the addressee and the message.
n=$(ls "$MAILBOX" | wc -l)
{ echo "subject: $2"; echo "to: $3"; cat; } > "$MAILBOX/$n"
"""


def readme_blocks():
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    return [("README", b) for b in re.findall(r"^```crontab\n(.*?)^```", text, re.S | re.M)]


def man_blocks():
    with open(os.path.join(SOURCE, "doc", "busyplot.1"), encoding="utf-8") as f:
        text = f.read()
    blocks = []
    for block in re.findall(r"^\.EX\n(.*?)^\.EE", text, re.S | re.M):
        # The roff escapes these examples use.
        block = block.replace("\\-", "-").replace("\\e", "\\").replace("\\%", "").replace("\\(aq", "'")
        if any(CRON_LINE.match(line) for line in block.splitlines()):
            blocks.append(("man page", block))
    return blocks


def entries(block):
    """The block's assignments and (schedule, command) lines, as cron reads
    them: blank lines and comments skipped."""
    assignments, lines = [], []
    for line in block.splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        m = CRON_LINE.match(line)
        if m:
            lines.append(m.group(2))
            continue
        m = ASSIGNMENT.match(line)
        if not m:
            raise AssertionError("neither a crontab line nor an assignment: %r" % line)
        value = m.group(2)
        if len(value) >= 2 and value[0] == value[-1] and value[0] in "'\"":
            value = value[1:-1]
        assignments.append((m.group(1), value))
    return assignments, lines


class CronLinesTest(unittest.TestCase):

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="busyplot-cron-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.places = {p: os.path.join(self.root, p.strip("/").replace("/", "_"))
                       for p in ("/srv/bbs", "/var/www/html", "/usr/local/bin")}
        for d in self.places.values():
            os.makedirs(d)
        self.bbs = self.places["/srv/bbs"]
        self.www = self.places["/var/www/html"]
        self.bin = self.places["/usr/local/bin"]
        os.makedirs(os.path.join(self.bbs, "bulletins"))
        self.home = os.path.join(self.root, "home")
        self.mailbox = os.path.join(self.root, "mailbox")
        os.makedirs(self.home)
        os.makedirs(self.mailbox)
        shutil.copy(BUSYPLOT, os.path.join(self.bin, "busyplot"))
        mail = os.path.join(self.bin, "mail")
        with open(mail, "w") as f:
            f.write(MAIL_STAND_IN)
        os.chmod(mail, 0o755)
        subprocess.run([MAKE_SAMPLE_LOG, os.path.join(self.bbs, "TIMELOG.BBS"), "14"], check=True)

    def here(self, text):
        for place, made in self.places.items():
            text = text.replace(place, made)
        return text

    def run_line(self, assignments, command):
        """The command as cron runs it: its environment, then /bin/sh -c."""
        self.assertNotIn("%", command, "cron turns an unescaped % into a line end")
        env = {"PATH": CRON_PATH, "SHELL": "/bin/sh", "HOME": self.home, "LOGNAME": "sysop"}
        for name, value in assignments:
            env[name] = self.here(value)
        env["MAILBOX"] = self.mailbox  # read only by the stand-in for mail
        return subprocess.run(["env", "-i"] + ["%s=%s" % kv for kv in env.items()] +
                              ["/bin/sh", "-c", self.here(command)],
                              cwd=self.home, capture_output=True, timeout=60)

    def files(self):
        """Every file but the log and the mailbox, with its bytes."""
        found = {}
        for d in (self.www, os.path.join(self.bbs, "bulletins"), self.home):
            for name in os.listdir(d):
                with open(os.path.join(d, name), "rb") as f:
                    found[os.path.join(d, name)] = f.read()
        return found

    def mails(self):
        return [open(os.path.join(self.mailbox, n), "rb").read() for n in sorted(os.listdir(self.mailbox))]

    def check_line(self, where, assignments, command):
        # The old page and bulletin, which a failed run must leave as they are.
        old = {os.path.join(self.www, "usage.html"): b"old page\n",
               os.path.join(self.bbs, "bulletins", "USAGE.ANS"): b"old bulletin\r\n"}
        for path, data in old.items():
            with open(path, "wb") as f:
                f.write(data)

        run = self.run_line(assignments, command)
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, b"", b""),
                         "%s: a run cron would mail about" % where)
        mails, files = self.mails(), self.files()
        changed = {p for p in files if old.get(p) != files[p]}
        if "mail" in command:
            self.assertEqual(len(mails), 1, where)
            head, body = mails[0].split(b"\n", 2)[:2], mails[0].split(b"\n", 2)[2]
            self.assertEqual(head, [b"subject: Board usage", b"to: sysop"], where)
            self.assertEqual(body.count(b"\n"), 25, "%s: the graph's 25 rows" % where)
            self.assertIn(b"Percentage of hourly system usage", body, where)
            self.assertTrue(all(b < 0x80 for b in body), "%s: the mail is 7-bit" % where)
            self.assertEqual(changed, set(), "%s: files left: %s" % (where, changed))
        else:
            self.assertEqual(mails, [], where)
            self.assertEqual(len(changed), 1, "%s: one file made anew: %s" % (where, changed))
            new = files[changed.pop()]
            self.assertTrue(new.startswith(b"<!DOCTYPE html>") or b"SAUCE00" in new,
                            "%s: no page or bulletin: %r" % (where, new[:40]))
        self.assertEqual(set(files), set(old), "%s: only the page and the bulletin: %s" % (where, set(files)))

        # The log gone: the line says why on standard error, which cron mails
        # to the crontab's owner; no graph is mailed, and no file is new.
        for path, data in old.items():
            with open(path, "wb") as f:
                f.write(data)
        for n in os.listdir(self.mailbox):
            os.unlink(os.path.join(self.mailbox, n))
        os.rename(os.path.join(self.bbs, "TIMELOG.BBS"), os.path.join(self.root, "TIMELOG.BBS"))
        try:
            run = self.run_line(assignments, command)
        finally:
            os.rename(os.path.join(self.root, "TIMELOG.BBS"), os.path.join(self.bbs, "TIMELOG.BBS"))
        self.assertIn(b"busyplot: TIMELOG.BBS: No such file or directory", run.stderr, where)
        self.assertEqual(self.mails(), [], "%s: a failed run mailed" % where)
        self.assertEqual(self.files(), old, "%s: a failed run changed or left files" % where)

    def test_every_crontab_line(self):
        blocks = readme_blocks() + man_blocks()
        self.assertEqual(sorted({doc for doc, _ in blocks}), ["README", "man page"],
                         "both the README and the man page give crontab lines")
        for doc, block in blocks:
            assignments, lines = entries(block)
            for n, command in enumerate(lines, 1):
                with self.subTest(doc=doc, line=n):
                    self.check_line("%s line %d" % (doc, n), assignments, command)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

#!/usr/bin/env python3
"""busyplot --print=html as a text browser shows it: w3m, which takes no
style sheet, dumps the page as text (`w3m -dump`). Two logs (the typical
one with a capped hour, and one whose LogStart holds markup and control
bytes):

  - the dump's first 25 lines are --print=text's 25 rows, byte for byte:
    every bar under its hour, whatever the style would do;
  - after them, the table of the hours: each hour's line has the JSON
    print's minutes and per cent.

  text_browsers.py --busyplot PATH

Exits 1 on a difference, 77 when w3m or faketime is missing.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from browser_prints import LOGS, SKIP
from harness.run_env import TYPICAL_DATE, fake_date_env

ROWS = 25


def printed(busyplot, work, fmt):
    run = subprocess.run([busyplot, "--print=" + fmt], cwd=work, capture_output=True, check=True,
                         env=dict(os.environ, **fake_date_env(TYPICAL_DATE)), timeout=30)
    return run.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--busyplot", required=True)
    args = parser.parse_args()
    busyplot = os.path.abspath(args.busyplot)
    for tool in ("w3m", "faketime"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed" % tool)
            return SKIP
    work = tempfile.mkdtemp(prefix="busyplot-text-browsers-")
    problems = []
    try:
        for log_name, make_log in LOGS.items():
            with open(os.path.join(work, "TIMELOG.BBS"), "wb") as f:
                f.write(make_log().encode())
            page = os.path.join(work, log_name + ".html")
            with open(page, "wb") as f:
                f.write(printed(busyplot, work, "html"))
            text = printed(busyplot, work, "text").decode("utf-8").split("\n")[:ROWS]
            hours = json.loads(printed(busyplot, work, "json"))["hours"]
            # Wide enough for a row; the locale says UTF-8 (C.UTF-8 from the
            # test's environment), so that box glyphs are one column each.
            dump = subprocess.run(["w3m", "-dump", "-cols", "120", "-T", "text/html",
                                   "-I", "UTF-8", "-O", "UTF-8", page],
                                  capture_output=True, timeout=60).stdout.decode("utf-8")
            lines = dump.split("\n")
            if lines[:ROWS] != text:
                problems.append("%s: w3m's first %d lines are not the text print's:\n%s" % (
                    log_name, ROWS, "\n".join("%2d|%s|" % (i + 1, l) for i, l in enumerate(lines[:ROWS]))))
            table = {}
            for line in lines[ROWS:]:
                m = re.fullmatch(r"\s*(\d\d):00\s+(\d+)\s+(\d+)\s*", line)
                if m:
                    table[int(m.group(1))] = {"minutes": int(m.group(2)), "percent": int(m.group(3))}
            if [table.get(h) for h in range(24)] != hours:
                problems.append("%s: w3m's table of the hours %r, want the JSON print's %r" % (
                    log_name, table, hours))
    finally:
        shutil.rmtree(work, True)
    if problems:
        print("%d problem(s):" % len(problems))
        for p in problems:
            print("  " + p)
        return 1
    print("w3m shows the text print's rows and the JSON print's hours")
    return 0


if __name__ == "__main__":
    sys.exit(main())

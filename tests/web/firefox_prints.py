#!/usr/bin/env python3
"""busyplot --print=html and --print=svg in headless Firefox, compared cell
by cell with the model's graph screen as browser_prints.py compares
Chromium's drawings: the page at 960 x 600 and 1000 x 625 and, for the
typical log, whole in the middle of a 1920 x 950 window; the picture at its
own size. Two logs (the typical one with a capped hour, and one whose
LogStart holds markup and control bytes). The screenshots are left in
--shots.

  firefox_prints.py --busyplot PATH [--shots DIR]

Exits 1 on a difference, 77 when firefox-esr (or firefox) or faketime is
missing.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from browser_prints import FIT_BOX, LOGS, SKIP, Measure, compare, model_cells, read_png
from harness.run_env import TYPICAL_DATE, fake_date_env


def firefox_screenshot(firefox, work, url, path, width, height):
    """A screenshot of the window's view; each run with a fresh profile of
    its own, since Firefox takes a profile for one process only."""
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    try:
        if os.path.exists(path):
            os.unlink(path)
        run = subprocess.run([firefox, "--headless", "--no-remote", "--profile", profile,
                              "--window-size=%d,%d" % (width, height), "--screenshot", path, url],
                             capture_output=True, timeout=120)
        if not os.path.exists(path):
            raise RuntimeError("no screenshot of %s: %s" % (url, run.stderr.decode(errors="replace")[-500:]))
        return read_png(path)
    finally:
        shutil.rmtree(profile, True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--busyplot", required=True)
    parser.add_argument("--shots")
    args = parser.parse_args()
    firefox = shutil.which("firefox-esr") or shutil.which("firefox")
    for tool, found in (("firefox-esr", firefox), ("faketime", shutil.which("faketime"))):
        if found is None:
            print("skipped: %s is not installed" % tool)
            return SKIP
    shots = args.shots or tempfile.mkdtemp(prefix="busyplot-firefox-shots-")
    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="busyplot-firefox-")
    problems, measure = [], Measure()
    try:
        for log_name, make_log in LOGS.items():
            log = make_log()
            cells = model_cells(log)
            with open(os.path.join(work, "TIMELOG.BBS"), "wb") as f:
                f.write(log.encode())
            paths = {}
            for fmt in ("html", "svg"):
                paths[fmt] = os.path.join(work, "%s.%s" % (log_name, fmt))
                with open(paths[fmt], "wb") as f:
                    subprocess.run([os.path.abspath(args.busyplot), "--print=" + fmt], cwd=work,
                                   stdout=f, check=True, timeout=30,
                                   env=dict(os.environ, **fake_date_env(TYPICAL_DATE)))
            todo = [("html-960", paths["html"], 960, 600, None),
                    ("html-1000", paths["html"], 1000, 625, None),
                    ("svg", paths["svg"], 640, 400, None)]
            if log_name == "typical":
                todo.append(("html-1920x950", paths["html"], 1920, 950, FIT_BOX))
            for shot, path, width, height, box in todo:
                name = "%s-%s" % (log_name, shot)
                picture = firefox_screenshot(firefox, work, "file://" + path,
                                             os.path.join(shots, name + ".png"), width, height)
                if picture[:2] != (width, height):
                    problems.append("%s: a screenshot of %dx%d" % (name, picture[0], picture[1]))
                    continue
                compare("firefox " + name, picture, cells, measure, box)
    finally:
        shutil.rmtree(work, True)
    problems += measure.problems
    print("largest colour difference: %d; seams looked at: %d of bars, %d of lines" % (
        measure.worst, measure.seams, measure.line_seams))
    print("screenshots in %s" % shots)
    if problems:
        print("%d problem(s):" % len(problems))
        for p in problems[:60]:
            print("  " + p)
        return 1
    print("every cell as the model draws it, in every Firefox screenshot")
    return 0


if __name__ == "__main__":
    sys.exit(main())

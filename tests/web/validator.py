#!/usr/bin/env python3
"""busyplot --print=html and --print=svg in the W3C's Nu validator (vnu,
the npm package vnu-jar, run by Java): no error in the page or the picture
of either log (the typical one, and one whose LogStart holds markup and
control bytes). Warnings are shown, not counted.

  validator.py --busyplot PATH --vnu DIR

DIR is where `npm install --prefix DIR vnu-jar` put the package (.ci/run
does it in build/tools/vnu). Exits 1 on an error, 77 when Java, vnu.jar or
faketime is missing.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

from browser_prints import LOGS, SKIP
from harness.run_env import TYPICAL_DATE, fake_date_env


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--busyplot", required=True)
    parser.add_argument("--vnu", required=True)
    args = parser.parse_args()
    jar = os.path.join(args.vnu, "node_modules", "vnu-jar", "build", "dist", "vnu.jar")
    for tool in ("java", "faketime"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed" % tool)
            return SKIP
    if not os.path.exists(jar):
        print("skipped: no %s (npm install --prefix %s vnu-jar)" % (jar, args.vnu))
        return SKIP
    work = tempfile.mkdtemp(prefix="busyplot-vnu-")
    try:
        files = []
        for log_name, make_log in LOGS.items():
            with open(os.path.join(work, "TIMELOG.BBS"), "wb") as f:
                f.write(make_log().encode())
            for fmt in ("html", "svg"):
                path = os.path.join(work, "%s.%s" % (log_name, fmt))
                with open(path, "wb") as f:
                    subprocess.run([os.path.abspath(args.busyplot), "--print=" + fmt], cwd=work,
                                   stdout=f, check=True, timeout=30,
                                   env=dict(os.environ, **fake_date_env(TYPICAL_DATE)))
                files.append(path)
        run = subprocess.run(["java", "-jar", jar, "--format", "json", "--also-check-svg"] + files,
                             capture_output=True, text=True, timeout=240)
    finally:
        shutil.rmtree(work, True)
    try:
        messages = json.loads(run.stderr)["messages"]
    except ValueError:
        print("vnu said no JSON (exit %d): %s" % (run.returncode, run.stderr[-500:]))
        return 1
    errors = [m for m in messages if m.get("type") != "info"]
    for m in messages:
        print("%s: %s:%s: %s" % (m.get("subType", m.get("type")), os.path.basename(m.get("url", "")),
                                 m.get("lastLine", "?"), m.get("message")))
    print("vnu checked %d documents: %d error(s), %d warning(s)" % (
        len(files), len(errors), len(messages) - len(errors)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())

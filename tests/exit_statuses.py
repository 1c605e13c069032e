#!/usr/bin/env python3
"""The exit statuses the README and the man page list, held to the code.

Every status console/exit_status.h names, and every runtime error number of
the log (the kError constants of the program's headers: the I/O failure
stop ends with its error number), must be in the README's exit-status table and in the man
page's EXIT STATUS section. Every number those list must be one of them, or
a system error number the program's sources give by name (the I/O failure
stop passes the failed operation's error number on, and the tables single
some out).

    exit_statuses.py SOURCE_DIR
"""
import errno
import pathlib
import re
import sys

# The folders of the program's own code (not its tools or tests).
PROGRAM_FOLDERS = ("app", "console", "display", "door", "posix", "screen", "terminal", "usagelog",
                   "windows")
CONSTANT = re.compile(r"^\s*(?:inline\s+)?constexpr\s+int\s+(k\w+)\s*=\s*(\d+)\s*;")


def named_values(paths, prefix):
    """{value: [names]} of the `int` constants named prefix... in the files.
    A constant not written as a plain number is an error: its value would be
    missed."""
    values, unreadable = {}, []
    for path in paths:
        for line in path.read_text().splitlines():
            if not re.search(r"\bconstexpr\b.*\b%s\w*\s*=" % prefix, line):
                continue
            match = CONSTANT.match(line)
            if match and match.group(1).startswith(prefix):
                values.setdefault(int(match.group(2)), []).append(match.group(1))
            else:
                unreadable.append("%s: %s" % (path.name, line.strip()))
    return values, unreadable


def numbers(label):
    """The statuses a table's label gives: "129, 143" two, "128 + n" the
    base, "other" none."""
    return {int(n) for n in re.findall(r"\d+", label)}


def readme_statuses(text):
    section = re.search(r"^## Exit status\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    if not section:
        return None
    found, in_table = set(), False
    for line in section.group(1).splitlines():
        if not line.startswith("|"):
            if in_table:
                break  # the table of statuses has ended
            continue
        first = line.strip("|").split("|")[0].strip()
        if first == "Status":
            in_table = True
        elif in_table and not set(first) <= set("-:"):
            found |= numbers(first)
    return found if in_table else None


def man_statuses(text):
    section = re.search(r"^\.SH \"?EXIT STATUS\"?\n(.*?)(?=^\.SH |\Z)", text, re.M | re.S)
    if not section:
        return None
    lines = section.group(1).splitlines()
    found = set()  # the labels of its .TP paragraphs
    for i, line in enumerate(lines[:-1]):
        if line.strip() == ".TP":
            label = re.sub(r"^\.\w+\s*", "", lines[i + 1]).replace('"', "")
            found |= numbers(label)
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    statuses, bad = named_values([root / "console" / "exit_status.h"], "kExit")
    errors, bad_errors = named_values(
        sorted(p for d in PROGRAM_FOLDERS for p in (root / d).glob("*.h")), "kError")
    problems = ["cannot read the value of: " + line for line in bad + bad_errors]
    if not statuses:
        problems.append("console/exit_status.h names no status")
    named = {**errors, **statuses}
    sources = "\n".join(p.read_text() for d in PROGRAM_FOLDERS
                        for p in sorted((root / d).glob("*.cc")) if not p.name.endswith("_test.cc"))

    documents = {
        "README.md": readme_statuses((root / "README.md").read_text()),
        "doc/busyplot.1": man_statuses((root / "doc" / "busyplot.1").read_text()),
    }
    for name, listed in documents.items():
        if listed is None:
            problems.append("%s: no table of exit statuses found" % name)
            continue
        for value in sorted(set(named) - listed):
            problems.append("%s does not list %d (%s)" % (name, value, ", ".join(named[value])))
        for value in sorted(listed - set(named)):
            system_name = errno.errorcode.get(value)
            if system_name is None or not re.search(r"\b%s\b" % system_name, sources):
                problems.append("%s lists %d, which the program does not end with" % (name, value))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("statuses listed in both: %s" % ", ".join(str(v) for v in sorted(named)))
    return 0


if __name__ == "__main__":
    sys.exit(main())

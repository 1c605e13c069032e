#!/usr/bin/env python3
"""The options, print formats and charsets the README and the man page
list, held to the program's own --help (which the unit tests hold to the
tables the command line reads).

From --help: the options of its option column ("  -C, --directory=DIR",
"      --print[=FORMAT]"), the formats of "FORMAT is a, b or c" and the
charsets of "what the terminal reads: a, b or c". The README must list the
same options in its Options table, the formats as the items of its Prints
list and the charsets in the --charset row; the man page the options as the
paragraphs of its OPTIONS section, the formats as the paragraphs inside
--print's and the charsets as the words that --charset's paragraph explains
in brackets.

    documented_options.py SOURCE_DIR BUSYPLOT
"""
import pathlib
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--[a-z][a-z0-9-]*|-[A-Za-z])(?![\w-])")


def listed(text):
    """["a", "b", "c"] of "a, b or c"."""
    return re.split(r",\s+|\s+or\s+", text.strip())


def from_help(help_text):
    options = set()
    for line in help_text.splitlines():
        match = re.match(r"^ +(?:(-[A-Za-z]), +)?(--[a-z][a-z0-9-]*)", line)
        if match:
            options |= {g for g in match.groups() if g}
    flat = " ".join(help_text.split())
    formats = re.search(r"FORMAT is ((?:[a-z0-9]+, )*[a-z0-9]+ or [a-z0-9]+)", flat)
    charsets = re.search(r"what the terminal reads: ((?:[a-z0-9]+, )*[a-z0-9]+ or [a-z0-9]+)", flat)
    return {
        "options": options,
        "formats": set(listed(formats.group(1))) if formats else set(),
        "charsets": set(listed(charsets.group(1))) if charsets else set(),
    }


def section(text, pattern):
    """The text of the section whose heading line matches `pattern`, up to
    the next heading of its level ("## " in Markdown, ".SH" in roff)."""
    level = r"^\.SH " if pattern.startswith(r"^\.SH") else r"^## "
    match = re.search(pattern + r"\n(.*?)(?=%s|\Z)" % level, text, re.M | re.S)
    return match.group(1) if match else ""


def from_readme(text):
    options, charsets = set(), set()
    for line in section(text, r"^## Options").splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if not line.startswith("|") or len(cells) < 2:
            continue
        names = set(OPTION.findall(" ".join(re.findall(r"`([^`]*)`", cells[0]))))
        options |= names
        if "--charset" in names:
            # "what the terminal reads: `utf8`, `cp437`, ...; by default ..."
            charsets |= set(re.findall(r"`([a-z0-9]+)`", cells[1].split(";")[0]))
    formats = set(re.findall(r"^- `([a-z0-9]+)`", section(text, r"^## Prints"), re.M))
    return {"options": options, "formats": formats, "charsets": charsets}


def roff_text(line):
    """A roff line's words: no request, font changes or quotes, \\- as -."""
    line = re.sub(r"^\.\w+\s*", "", line)
    line = re.sub(r"\\f[BIPR]", "", line).replace("\\-", "-").replace('"', "")
    return line


def from_man(text):
    lines = section(text, r'^\.SH "?OPTIONS"?').splitlines()
    options, formats, charsets = set(), set(), set()
    depth, current = 0, None  # .RS nesting; the option whose paragraph this is
    for i, line in enumerate(lines):
        if line.startswith(".RS"):
            depth += 1
        elif line.startswith(".RE"):
            depth -= 1
        elif line.strip() == ".TP" and i + 1 < len(lines):
            label = roff_text(lines[i + 1])
            if depth == 0:
                names = OPTION.findall(label)
                options |= set(names)
                current = names[-1] if names else None
            elif current == "--print":
                formats |= set(re.findall(r"^([a-z0-9]+)$", label.strip()))
        elif (current == "--charset" and depth == 0 and re.match(r"^\.B [a-z0-9]+$", line)
              and i + 1 < len(lines) and lines[i + 1].startswith("(")):
            charsets.add(line.split()[1])
    return {"options": options, "formats": formats, "charsets": charsets}


def main():
    root = pathlib.Path(sys.argv[1])
    program = sys.argv[2]
    help_text = subprocess.run([program, "--help"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               check=True).stdout.decode()
    wanted = from_help(help_text)
    problems = ["--help lists no %s" % what for what, names in wanted.items() if not names]
    documents = {
        "README.md": from_readme((root / "README.md").read_text()),
        "doc/busyplot.1": from_man((root / "doc" / "busyplot.1").read_text()),
    }
    for document, found in documents.items():
        for what in ("options", "formats", "charsets"):
            for name in sorted(wanted[what] - found[what]):
                problems.append("%s does not list the %s %s" % (document, what[:-1], name))
            for name in sorted(found[what] - wanted[what]):
                problems.append("%s lists the %s %s, which --help does not" % (document, what[:-1], name))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    for what, names in wanted.items():
        print("%s listed in both: %s" % (what, " ".join(sorted(names))))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""busyplot --print=html and --print=svg, checked as a web server's reader
would meet them: each document validated (the page by tidy, the picture as
XML), then drawn by headless Chromium and compared cell by cell with the
graph screen as the model of the program draws it.

Two logs on a fixed date: the typical one (a capped hour, so the status
line's "*" shows) and one whose LogStart holds markup and control bytes.
The page is drawn at several widths (cells of 12 x 24 pixels, of 12.5 x
25, where cell edges fall inside pixels, and others down to a phone's) and
for the typical log also in a window of 1920 x 950, where the whole screen
must stand in the middle as high as the window; again as browsers see it
that know no container units, no min() or no viewport units (every
declaration with one taken out), and with a font narrower than the page's
first; the picture on its own (8 x 16) and scaled up in an <img> (12 x 24).
In every screenshot:

  - the centre of each blank or full-block cell is its colour: the
    background, or a block's own colour; a cell with a glyph shows its
    background most and has ink of its foreground;
  - where two cells of a bar meet, the pixel rows around the seam are the
    bar's colour, and where two light lines (the axis) meet, those rows
    have the line's ink: no gap between rows;
  - colours are the PC's 16 within a small tolerance.

The page's text (innerText as Chromium lays it out) is the text print's,
row by row, and it scrolls in no window; for screen readers its screen is
one image named by the title, and its table holds the JSON print's hours.
The picture's text elements put each glyph in its cell, and its strokes
each light line (the single-line box glyphs). The screenshots are left in
--shots.

  browser_prints.py --busyplot PATH [--shots DIR]

Exits 1 on a difference, 77 when chromium, tidy or faketime is missing.
"""

import argparse
import html.parser
import json
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

from harness.pc_screens import Graph, typical_log
from harness.run_env import TYPICAL_DATE, fake_date_env
from harness.screen_model import CP437

SKIP = 77
COLUMNS, ROWS = 80, 25
# The PC's 16 text colours (the VGA's), by PC colour number.
PC_COLOURS = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
              0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
TOLERANCE = 8  # per channel
FULL_BLOCK = 0xDB
# Code page 437's single-line box glyphs, which the prints draw as strokes.
LIGHT_LINES = {0xB3, 0xB4, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xD9, 0xDA}
GOES_UP = {0xB3, 0xB4, 0xC0, 0xC1, 0xC3, 0xC5, 0xD9}
GOES_DOWN = {0xB3, 0xB4, 0xBF, 0xC2, 0xC3, 0xC5, 0xDA}
SVG = "{http://www.w3.org/2000/svg}"


def rgb(colour):
    return ((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF)


def distance(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


# -- the logs and the screens the model draws


def capped_log():
    log = typical_log()
    log.hour_minutes[5] = 900
    log.hour_minutes[23] = 2
    return log


def hostile_log():
    log = capped_log()
    log.log_start_chars[:8] = b"<&\"'\x01\x1b>\x00"
    log.log_start_length = 8
    return log


LOGS = {"typical": capped_log, "hostile": hostile_log}


def model_cells(log):
    """25 rows of 80 (code, attribute) cells."""
    return Graph(log).draw().cells


def paper_of(code, attribute):
    """The colour a cell is filled with: a block's own, else its background
    (the blink bit does not blink)."""
    return attribute & 0x0F if code == FULL_BLOCK else (attribute >> 4) & 0x07


def is_blank(code):
    return code in (0x00, 0x20, 0xFF)


def row_text(cells):
    return "".join(" " if is_blank(code) else CP437[code] for code, _ in cells)


def title_of(cells):
    return row_text(cells[0]).strip()


# -- PNG


def read_png(path):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    assert depth == 8 and colour_type in (2, 6) and not interlace, header
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


# -- Chromium


def chromium_flags(profile):
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + profile, "--hide-scrollbars", "--force-device-scale-factor=1"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to run as root inside its sandbox
    return flags


def chromium(work, *args):
    profile = tempfile.mkdtemp(prefix="profile-", dir=work)
    try:
        return subprocess.run([shutil.which("chromium")] + chromium_flags(profile) + list(args),
                              capture_output=True, timeout=120)
    finally:
        shutil.rmtree(profile, True)


def screenshot(work, url, path, width, height):
    if os.path.exists(path):
        os.unlink(path)
    run = chromium(work, "--window-size=%d,%d" % (width, height), "--screenshot=" + path, url)
    if not os.path.exists(path):
        raise RuntimeError("no screenshot of %s: %s" % (url, run.stderr.decode(errors="replace")[-500:]))
    return read_png(path)


def probe(work, page_path, expression, width=960, height=600):
    """What the JavaScript `expression` (a string) gives in the page as
    Chromium lays it out in a window of width x height, through a copy of
    the page with a script that writes it into the page."""
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    script = ("<script>window.addEventListener('load', function () {"
              " var out = document.createElement('pre'); out.id = 'probed';"
              " out.textContent = %s; document.body.appendChild(out); });</script>" % expression)
    path = os.path.join(work, "probe.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(page.replace("</body>", script + "</body>"))
    run = chromium(work, "--window-size=%d,%d" % (width, height), "--dump-dom", "file://" + path)
    dom = run.stdout.decode("utf-8")
    # The last one: the script's own text names the element too.
    found = re.findall(r'<pre id="probed">(.*?)</pre>', dom, re.S)
    if not found:
        raise RuntimeError("nothing probed in the dumped page: %s" % run.stderr.decode()[-300:])
    return html.unescape(found[-1])


def inner_text(work, page_path):
    """The page's screen as Chromium lays its text out (innerText)."""
    return probe(work, page_path, "document.querySelector('.screen').innerText")


def probe_sizes(work, page_path, width, height):
    """The view's size in a window of width x height (without a
    screenshot, Chromium keeps room for a browser's own bars), and the
    page's scrolling size."""
    found = json.loads(probe(work, page_path,
                             "JSON.stringify([innerWidth, innerHeight,"
                             " document.documentElement.scrollWidth,"
                             " document.documentElement.scrollHeight])", width, height))
    return found[:2], found[2:]


def without(page, words):
    """The page as a browser sees it that knows none of `words` (units,
    functions, properties): it drops every declaration that holds one, in
    the style sheet and in style attributes."""
    def drop(declarations):
        kept = [d for d in declarations.split(";") if not any(w in d for w in words)]
        return ";".join(kept)

    page = re.sub(r"\{([^{}]*)\}", lambda m: "{" + drop(m.group(1)) + "}", page)
    return re.sub(r'style="([^"]*)"', lambda m: 'style="%s"' % drop(m.group(1)), page)


# What older browsers do not know, by what the page may use of it.
UNKNOWN = (
    ("container units", ("cqw", "cqh", "cqi", "cqb", "cqmin", "cqmax", "container")),
    ("min()", ("min(",)),
    ("viewport units", ("min(", "vw", "vh", "vmin", "vmax")),
)

# A monospace font whose advance is 0.5 em (Inconsolata's) where the page's
# first font has 0.6: the same font set 0.1 em closer.
NARROW_FONT = "<style>.screen, .screen * { letter-spacing: -0.1em; }</style></head>"


# -- comparing a screenshot with the cells


class Measure:
    def __init__(self):
        self.worst = 0       # largest colour difference found
        self.seams = 0       # seams of bars looked at
        self.line_seams = 0  # seams of light lines looked at
        self.problems = []

    def colour(self, where, got, want_pc):
        d = distance(got, rgb(PC_COLOURS[want_pc]))
        self.worst = max(self.worst, d)
        if d > TOLERANCE:
            self.problems.append("%s: #%02x%02x%02x, want #%06x (PC colour %d)" % (
                where, got[0], got[1], got[2], PC_COLOURS[want_pc], want_pc))


def compare(name, picture, cells, measure, box=None, seams_only=False):
    """box: where the screen stands in the picture (left, top, width,
    height, in pixels); all of it if None. seams_only: only the seams, for
    cells so small that a thin glyph ("_") is too faint to be told."""
    width, height, px = picture
    left, top, width, height = box or (0, 0, width, height)
    cw, ch = width / COLUMNS, height / ROWS
    for row in range(ROWS if not seams_only else 0):
        for column in range(COLUMNS):
            code, attribute = cells[row][column]
            paper = paper_of(code, attribute)
            ink = attribute & 0x0F
            x0, y0 = left + column * cw, top + row * ch
            where = "%s (%d,%d)" % (name, column + 1, row + 1)
            if is_blank(code) or code == FULL_BLOCK:
                measure.colour(where + " centre", px[int(y0 + ch / 2)][int(x0 + cw / 2)], paper)
                continue
            # The pixels wholly inside the cell: a "_" lies on its last row.
            inside = [px[y][x] for y in range(math.ceil(y0), math.floor(y0 + ch))
                      for x in range(math.ceil(x0), math.floor(x0 + cw))]
            common = max(set(inside), key=inside.count)
            measure.colour(where + " background", common, paper)
            if ink != paper:
                want = rgb(PC_COLOURS[ink])
                if not any(distance(p, want) < distance(p, rgb(PC_COLOURS[paper])) for p in inside):
                    measure.problems.append("%s: no ink of PC colour %d for %r" % (where, ink, CP437[code]))
    # The seams of bars: each pair of full blocks one under the other.
    for row in range(ROWS - 1):
        for column in range(COLUMNS):
            (a, attr_a), (b, attr_b) = cells[row][column], cells[row + 1][column]
            if a != FULL_BLOCK or b != FULL_BLOCK or (attr_a ^ attr_b) & 0x0F:
                continue
            seam = top + (row + 1) * ch
            x = int(left + column * cw + cw / 2)
            measure.seams += 1
            for y in (int(seam) - 1, int(seam), int(seam) + 1):
                measure.colour("%s (%d,%d) seam below, pixel row %d" % (name, column + 1, row + 1, y),
                               px[y][x], attr_a & 0x0F)
    # The seams of light lines: a line going down meeting one coming up
    # in the row below, of the same ink, has its ink in the pixel rows
    # around the seam.
    for row in range(ROWS - 1):
        for column in range(COLUMNS):
            (a, attr_a), (b, attr_b) = cells[row][column], cells[row + 1][column]
            if a not in GOES_DOWN or b not in GOES_UP or (attr_a ^ attr_b) & 0x0F:
                continue
            ink = rgb(PC_COLOURS[attr_a & 0x0F])
            seam = top + (row + 1) * ch
            xs = range(math.ceil(left + column * cw), math.floor(left + (column + 1) * cw))
            measure.line_seams += 1
            for y in (int(seam) - 1, int(seam), int(seam) + 1):
                if not any(distance(px[y][x], ink) <= TOLERANCE for x in xs):
                    measure.problems.append("%s (%d,%d): the line has a gap below, pixel row %d" % (
                        name, column + 1, row + 1, y))


# -- the documents themselves


class PageReader(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.lang = None
        self.title = ""
        self.in_title = False
        self.fetches = []
        self.images = []      # the aria-label of each element with role="img"
        self.caption, self.in_caption = None, False
        self.table = []       # rows of cells: (tag, scope, text)
        self.cell = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "html":
            self.lang = attrs.get("lang")
        if tag == "title":
            self.in_title = True
        if tag in ("script", "link", "img", "iframe", "object", "embed") or "src" in attrs or "href" in attrs:
            self.fetches.append(tag)
        if attrs.get("role") == "img":
            self.images.append(attrs.get("aria-label"))
        if tag == "caption":
            self.caption, self.in_caption = "", True
        if tag == "tr":
            self.table.append([])
        if tag in ("th", "td"):
            self.cell = [tag, attrs.get("scope"), ""]

    def handle_endtag(self, tag):
        if tag == "title":
            self.in_title = False
        if tag == "caption":
            self.in_caption = False
        if tag in ("th", "td") and self.cell:
            self.table[-1].append(tuple(self.cell))
            self.cell = None

    def handle_data(self, data):
        if self.in_title:
            self.title += data
        if self.cell:
            self.cell[2] += data
        elif self.in_caption:
            self.caption += data


def hour_rows(hours):
    """The table's rows of the JSON print's hours: hour, minutes, per cent."""
    return [[("th", "row", "%02d:00" % h), ("td", None, str(hour["minutes"])),
             ("td", None, str(hour["percent"]))] for h, hour in enumerate(hours)]


def check_page(page_path, cells, hours, problems, tidy_said):
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    tidy = subprocess.run(["tidy", "-errors", "-q", page_path], capture_output=True, text=True)
    tidy_said.append(tidy.stderr.strip())
    if tidy.returncode != 0 or tidy.stderr.strip():
        problems.append("tidy exits %d: %s" % (tidy.returncode, tidy.stderr.strip()[:500]))
    reader = PageReader()
    reader.feed(page)
    if reader.lang != "en":
        problems.append("the page's lang is %r" % reader.lang)
    if reader.title != title_of(cells):
        problems.append("the page's title is %r, want %r" % (reader.title, title_of(cells)))
    if reader.fetches or re.search(r"url\(|@import|https?:", page):
        problems.append("the page fetches something: %r" % reader.fetches)
    # For screen readers: the screen one image named by the title, and the
    # hours a table of the JSON print's numbers.
    if reader.images != [title_of(cells)]:
        problems.append("the page's images are named %r, want one named %r" % (
            reader.images, title_of(cells)))
    header = [("th", "col", "Hour"), ("th", "col", "Minutes"), ("th", "col", "Per cent")]
    if reader.table != [header] + hour_rows(hours) or reader.caption != title_of(cells):
        problems.append("the page's table (caption %r): %r, want the JSON print's hours %r" % (
            reader.caption, reader.table[:4], hour_rows(hours)[:3]))


def check_picture(svg_path, cells, problems):
    """The picture as XML: its title, and its rectangles and text elements
    put back into cells, compared with the model's."""
    try:
        root = ET.parse(svg_path).getroot()
    except ET.ParseError as e:
        problems.append("the picture is no XML: %s" % e)
        return
    if root.tag != SVG + "svg" or root.get("width") != "640" or root.get("height") != "400":
        problems.append("the picture's root: %s %s" % (root.tag, root.attrib))
    title = root.find(SVG + "title")
    if title is None or title.text != title_of(cells):
        problems.append("the picture's title is %r" % (title.text if title is not None else None))
    paper = [[None] * COLUMNS for _ in range(ROWS)]
    strokes = {}  # (column, row): the colours of the light lines' strokes in that cell
    for rect in root.iter(SVG + "rect"):
        x, y = int(rect.get("x", 0)), int(rect.get("y", 0))
        w, h = int(rect.get("width")), int(rect.get("height"))
        fill = int(rect.get("fill", "#")[1:] or "-1", 16)
        colour = PC_COLOURS.index(fill) if fill in PC_COLOURS else rect.get("fill")
        if x % 8 or y % 16 or w % 8 or h % 16:
            # A stroke lies inside one cell.
            if (x + w - 1) // 8 != x // 8 or (y + h - 1) // 16 != y // 16:
                problems.append("a stroke across cells: %s" % rect.attrib)
            strokes.setdefault((x // 8, y // 16), set()).add(colour)
            continue
        for r in range(y // 16, (y + h) // 16):
            for c in range(x // 8, (x + w) // 8):
                paper[r][c] = colour
    glyphs = [[" "] * COLUMNS for _ in range(ROWS)]
    for text in root.iter(SVG + "text"):
        xs = [int(v) for v in text.get("x").split()]
        row = int(text.get("y")) // 16
        if len(xs) != len(text.text):
            problems.append("a text element of %d glyphs has %d x" % (len(text.text), len(xs)))
            continue
        for x, glyph in zip(xs, text.text):
            glyphs[row][x // 8] = glyph
    for row in range(ROWS):
        want_text = "".join(" " if code == FULL_BLOCK or code in LIGHT_LINES else g
                            for (code, _), g in zip(cells[row], row_text(cells[row])))
        if "".join(glyphs[row]) != want_text:
            problems.append("picture row %d text %r, want %r" % (row + 1, "".join(glyphs[row]), want_text))
        for column in range(COLUMNS):
            code, attribute = cells[row][column]
            want_strokes = {attribute & 0x0F} if code in LIGHT_LINES else None
            if strokes.get((column, row)) != want_strokes:
                problems.append("picture cell (%d,%d) strokes %s, want %s" % (
                    column + 1, row + 1, strokes.get((column, row)), want_strokes))
            if paper[row][column] != paper_of(*cells[row][column]):
                problems.append("picture cell (%d,%d) paper %s, want %d" % (
                    column + 1, row + 1, paper[row][column], paper_of(*cells[row][column])))


def page_shots(work, log_name, page_path):
    """(name, url, window width, height, where the screen stands or None
    for all of the window) for the page: widths where the cells' edges fall
    on pixels and inside them, down to a phone's; then, for the typical log,
    a wide window whose height limits the screen; the page as browsers see
    it that know no container units, no min() or no viewport units; and
    with a narrower font."""
    shots = [("html-%d" % w, page_path, w, h, (0, 0, w, w * 5 / 8), w < 640)
             for w, h in ((960, 600), (1000, 625), (800, 500), (1366, 854), (555, 347), (360, 225))]
    if log_name != "typical":
        return shots
    shots.append(("html-1920x950", page_path, 1920, 950, FIT_BOX, False))
    with open(page_path, encoding="utf-8") as f:
        page = f.read()
    variants = [("no-" + re.sub(r"\W+", "-", what).strip("-"), without(page, words))
                for what, words in UNKNOWN]
    variants.append(("narrow-font", page.replace("</head>", NARROW_FONT, 1)))
    for name, text in variants:
        path = os.path.join(work, "%s-%s.html" % (log_name, name))
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        shots.append(("html-" + name, path, 960, 600, (0, 0, 960, 600), False))
    return shots


# The whole screen in a window of 1920 x 950: as high as the window, in
# the middle (its cells compared there).
FIT_BOX = (200, 0, 1520, 950)


def check_scrolling(work, page_path, problems):
    """Nothing to scroll to, in a wide window or a tall one (the unseen
    table of the hours included)."""
    for width, height in ((1920, 950), (600, 1200)):
        view, scroll = probe_sizes(work, page_path, width, height)
        if scroll[0] > view[0] or scroll[1] > view[1]:
            problems.append("in a window of %d x %d the page scrolls: %r in a view of %r" % (
                width, height, scroll, view))


def check_log(work, shots, busyplot, log_name, make_log, problems, tidy_said, measure):
    log = make_log()
    cells = model_cells(log)
    with open(os.path.join(work, "TIMELOG.BBS"), "wb") as f:
        f.write(log.encode())
    paths = {}
    for fmt in ("html", "svg", "text", "json"):
        run = subprocess.run([busyplot, "--print=" + fmt], cwd=work, capture_output=True,
                             env=dict(os.environ, **fake_date_env(TYPICAL_DATE)), timeout=30)
        if run.returncode != 0 or run.stderr:
            problems.append("--print=%s exits %d: %s" % (fmt, run.returncode, run.stderr))
            return
        paths[fmt] = os.path.join(work, "%s.%s" % (log_name, fmt))
        with open(paths[fmt], "wb") as f:
            f.write(run.stdout)
    with open(paths["json"], encoding="utf-8") as f:
        hours = json.load(f)["hours"]
    check_page(paths["html"], cells, hours, problems, tidy_said)
    check_picture(paths["svg"], cells, problems)

    text = inner_text(work, paths["html"]).replace("\u00a0", " ")
    with open(paths["text"], encoding="utf-8") as f:
        printed = f.read().split("\n")[:ROWS]
    got_rows = text.rstrip("\n").split("\n")
    if [r.rstrip() for r in got_rows] != printed:
        problems.append("the page's text is not the text print's:\n%s" % "\n".join(got_rows))

    img = os.path.join(work, "%s-img.html" % log_name)
    with open(img, "w") as f:
        f.write("<!DOCTYPE html><html><body style=\"margin:0\">"
                "<img src=\"%s.svg\" style=\"display:block;width:100%%\" alt=\"\"></body></html>"
                % log_name)
    check_scrolling(work, paths["html"], problems)
    all_shots = page_shots(work, log_name, paths["html"]) + [
        ("svg", paths["svg"], 640, 400, None, False), ("svg-img-960", img, 960, 600, None, False)]
    for shot, url, w, h, box, seams_only in all_shots:
        name = "%s-%s" % (log_name, shot)
        picture = screenshot(work, "file://" + url, os.path.join(shots, name + ".png"), w, h)
        if picture[:2] != (w, h):
            problems.append("%s: a screenshot of %dx%d" % (name, picture[0], picture[1]))
            continue
        compare(name, picture, cells, measure, box, seams_only)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--busyplot", required=True)
    parser.add_argument("--shots")
    args = parser.parse_args()
    args.busyplot = os.path.abspath(args.busyplot)
    for tool in ("chromium", "tidy", "faketime"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed" % tool)
            return SKIP
    shots = args.shots or tempfile.mkdtemp(prefix="busyplot-web-shots-")
    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="busyplot-web-")
    problems, tidy_said = [], []
    measure = Measure()
    try:
        for log_name, make_log in LOGS.items():
            check_log(work, shots, args.busyplot, log_name, make_log, problems, tidy_said, measure)
    finally:
        shutil.rmtree(work, True)
    print("tidy said: %r" % (tidy_said,))
    print("largest colour difference: %d (per channel, of 255; allowed %d)" % (measure.worst, TOLERANCE))
    print("seams looked at: %d of bars, %d of lines" % (measure.seams, measure.line_seams))
    print("screenshots in %s" % shots)
    problems += measure.problems
    if problems:
        print("%d problem(s):" % len(problems))
        for p in problems[:60]:
            print("  " + p)
        return 1
    print("every cell as the model draws it, in every screenshot")
    return 0


if __name__ == "__main__":
    sys.exit(main())

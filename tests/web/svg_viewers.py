#!/usr/bin/env python3
"""busyplot --print=svg as the tools that turn pictures into PNGs draw it:
librsvg (rsvg-convert, which many sites and ImageMagick use) beside
headless Chromium. Two logs (the typical one with a capped hour, and one
whose LogStart holds markup and control bytes); the picture drawn by
rsvg-convert at its own size and scaled by 1.5, by Chromium at its own
size. In each drawing:

  - the cells with ink (a pixel more than INK_STEP from the cell's paper
    in some channel) are exactly the model's cells with a glyph that
    shows (not a blank, not a full block, ink unlike its paper): a viewer
    that sets text at the font's own advance puts ink in the wrong cells;
  - every cell as browser_prints.py compares it with the model (paper at
    the centre, a glyph's ink, the seams of bars), but in librsvg's own
    size, where it draws a thin "_" too faint for that comparison.

The drawings are left in --shots.

  svg_viewers.py --busyplot PATH [--shots DIR]

Exits 1 on a difference, 77 when rsvg-convert, chromium or faketime is
missing.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from browser_prints import (COLUMNS, FULL_BLOCK, LOGS, PC_COLOURS, ROWS, SKIP, Measure, compare,
                            distance, is_blank, model_cells, paper_of, read_png, rgb, screenshot)
from harness.run_env import TYPICAL_DATE, fake_date_env

# Antialiasing of a glyph's neighbour stays below this; the faintest glyph
# (a thin "_" in red on black) is well above it.
INK_STEP = 40
EDGE = 1  # pixels


def inked_cells(picture, cells):
    width, height, px = picture
    cw, ch = width / COLUMNS, height / ROWS
    inked = set()
    for row in range(ROWS):
        for column in range(COLUMNS):
            paper = rgb(PC_COLOURS[paper_of(*cells[row][column])])
            # A glyph a little wider than its cell (the font's advance) may
            # tint the edge of the next: the outer pixel columns do not count.
            pixels = (px[y][x] for y in range(round(row * ch), round((row + 1) * ch))
                      for x in range(round(column * cw) + EDGE, round((column + 1) * cw) - EDGE))
            if any(distance(p, paper) > INK_STEP for p in pixels):
                inked.add((column + 1, row + 1))
    return inked


def glyph_cells(cells):
    return {(column + 1, row + 1) for row in range(ROWS) for column in range(COLUMNS)
            for code, attribute in [cells[row][column]]
            if not is_blank(code) and code != FULL_BLOCK
            and attribute & 0x0F != paper_of(code, attribute)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--busyplot", required=True)
    parser.add_argument("--shots")
    args = parser.parse_args()
    for tool in ("rsvg-convert", "chromium", "faketime"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed" % tool)
            return SKIP
    shots = args.shots or tempfile.mkdtemp(prefix="busyplot-svg-shots-")
    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix="busyplot-svg-")
    problems, measure = [], Measure()
    try:
        for log_name, make_log in LOGS.items():
            log = make_log()
            cells = model_cells(log)
            with open(os.path.join(work, "TIMELOG.BBS"), "wb") as f:
                f.write(log.encode())
            svg = os.path.join(work, log_name + ".svg")
            with open(svg, "wb") as f:
                subprocess.run([os.path.abspath(args.busyplot), "--print=svg"], cwd=work, stdout=f,
                               env=dict(os.environ, **fake_date_env(TYPICAL_DATE)), check=True,
                               timeout=30)
            want = glyph_cells(cells)
            drawings = []
            for zoom, size in (("1", (640, 400)), ("1.5", (960, 600))):
                png = os.path.join(shots, "%s-rsvg-%s.png" % (log_name, zoom))
                subprocess.run(["rsvg-convert", "-z", zoom, "-o", png, svg], check=True, timeout=60)
                drawings.append(("rsvg-convert x%s" % zoom, read_png(png), size, zoom != "1"))
            png = os.path.join(shots, "%s-chromium.png" % log_name)
            drawings.append(("chromium", screenshot(work, "file://" + svg, png, 640, 400), (640, 400),
                             True))
            for name, picture, size, cell_by_cell in drawings:
                where = "%s, %s" % (log_name, name)
                if picture[:2] != size:
                    problems.append("%s: a drawing of %dx%d" % (where, picture[0], picture[1]))
                    continue
                got = inked_cells(picture, cells)
                for cell in sorted(got - want):
                    problems.append("%s: ink in cell %s, which shows no glyph" % (where, cell))
                for cell in sorted(want - got):
                    problems.append("%s: no ink in cell %s, whose glyph is %r" % (
                        where, cell, cells[cell[1] - 1][cell[0] - 1][0]))
                if cell_by_cell:
                    compare(where, picture, cells, measure)
    finally:
        shutil.rmtree(work, True)
    problems += measure.problems
    print("largest colour difference: %d; seams of bars looked at: %d" % (measure.worst, measure.seams))
    print("drawings in %s" % shots)
    if problems:
        print("%d problem(s):" % len(problems))
        for p in problems[:60]:
            print("  " + p)
        return 1
    print("rsvg-convert and Chromium ink the cells of the model's glyphs, and only those")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""The fewest bytes any writer could send for one change of the screen: the
changed cells' glyphs in UTF-8, for each run of changed cells the shortest
cursor move to it from where the cursor stands (or rewriting a short gap of
unchanged cells when that is cheaper), and the shortest colour changes."""

SGR_FG = {i: str(30 + i) for i in range(8)}
SGR_FG.update({i: str(90 + i - 8) for i in range(8, 16)})
SGR_FG[-1] = "39"
SGR_BG = {i: str(40 + i) for i in range(8)}
SGR_BG.update({i: str(100 + i - 8) for i in range(8, 16)})
SGR_BG[-1] = "49"


def sgr_cost(pen, want):
    """Bytes to go from pen (fg, bg) to want (fg or None for any, bg)."""
    fg, bg = pen
    wfg, wbg = want
    params = []
    if wfg is not None and wfg != fg:
        params.append(SGR_FG[wfg])
    if wbg != bg:
        params.append(SGR_BG[wbg])
    if not params:
        return 0, pen
    new_pen = (fg if wfg is None else wfg, wbg)
    diff = 3 + sum(len(p) for p in params) + len(params) - 1
    # The reset form: ESC[m, or ESC[0;..m with what is not the default.
    rest = []
    if wfg is not None and wfg != -1:
        rest.append(SGR_FG[wfg])
    if wbg != -1:
        rest.append(SGR_BG[wbg])
    reset = 3 if not rest else 3 + 1 + sum(len(p) + 1 for p in rest)
    reset_pen = (-1 if wfg is None else wfg, wbg)
    if reset < diff:
        return reset, reset_pen
    return diff, new_pen


def digits(n):
    return len(str(n))


def count_form(n):
    """ESC [ n X, with n = 1 left out."""
    return 3 + (digits(n) if n > 1 else 0)


def move_cost(fx, fy, tx, ty):
    """Bytes of the shortest move from (fx, fy) to (tx, ty), 0-based: a
    whole CUP, or a vertical part (line feeds, CUU/CUD, VPA) plus a
    horizontal one (backspaces, CUF/CUB, CHA, or CR and then CUF)."""
    if (fx, fy) == (tx, ty):
        return 0
    r, c = ty + 1, tx + 1
    cup = 3 + (digits(r) if r > 1 else 0) + (1 + digits(c) if c > 1 else 0)
    d = ty - fy
    if d == 0:
        vertical = 0
    else:
        vertical = min(count_form(abs(d)), 3 + (digits(r) if r > 1 else 0))
        if d > 0:
            vertical = min(vertical, d)
    h = tx - fx
    if h == 0:
        horizontal = 0
    else:
        cha = 3 + (digits(c) if c > 1 else 0)
        horizontal = min(cha, count_form(abs(h)), 1 + (count_form(tx) if tx else 0))
        if h < 0:
            horizontal = min(horizontal, -h)
    return min(cup, vertical + horizontal)


def sgr_cost_any(pen, want):
    """sgr_cost where the pen's foreground may be unknown (None: any). An
    unknown foreground stays unknown over blanks, so a run that starts with
    a blank is taken to hold already the foreground it needs next."""
    fg, bg = pen
    if fg is None:
        if want[0] is None:
            cost, new_pen = sgr_cost((-1, bg), want)
            return cost, (None, new_pen[1])
        fg = want[0]
    return sgr_cost((fg, bg), want)


def run_cost(cells, pen):
    """Glyphs and colour changes of a run of cells written from pen on;
    returns the bytes and the pen after it."""
    total = 0
    for ch, fg, bg in cells:
        cost, pen = sgr_cost_any(pen, (fg, bg))
        total += cost + len(ch.encode())
    return total, pen


def lower_bound(before, after, cursor, pen, end_cursor=None, cleared=False):
    """before/after: rows of cell looks (ch, fg or None, bg). cursor: (x, y)
    where the terminal cursor stands; pen: (fg, bg). end_cursor: (x, y,
    visible_before, visible_after) or None. Returns a byte count that no
    writer can beat, whatever order it writes the changed cells in: each run
    of changed cells is reached by the cheapest move and colour change from
    any place and pen a writer could come from (the start, or the end of any
    other run), or by rewriting the short gap after the run before it; and
    one of them, the first written, from the start."""
    total = 0
    if cleared:
        total += 4  # ESC[2J
        blank = (" ", None, -1)
        before = [[blank] * len(row) for row in after]
    runs = []  # (row, first column, last column)
    for row in range(len(after)):
        col = 0
        width = len(after[row])
        while col < width:
            if after[row][col] == before[row][col]:
                col += 1
                continue
            first = col
            while col < width and after[row][col] != before[row][col]:
                col += 1
            runs.append((row, first, col - 1))
    if not runs:
        if end_cursor is not None:
            ex, ey, vis_before, vis_after = end_cursor
            if vis_after:
                total += move_cost(cursor[0], cursor[1], ex, ey)
            if vis_before != vis_after:
                total += 6
        return total
    # Each run written from a pen that matches its first cell: its own cost,
    # and the pen it leaves.
    inner = []
    for row, a, b in runs:
        first = after[row][a]
        cost, end_pen = run_cost(after[row][a:b + 1], (first[1], first[2]))
        inner.append((cost, end_pen))
    places = [(cursor, pen)]
    for (row, a, b), (_, end_pen) in zip(runs, inner):
        places.append(((min(b + 1, len(after[row]) - 1), row), end_pen))
    # Whatever the order, the run written first is reached from the start:
    # the least that costs above the run's cheapest entry is in the bound.
    first_extra = None
    for i, (row, a, b) in enumerate(runs):
        first = after[row][a]
        entries = [move_cost(x, y, a, row) + sgr_cost_any(p, (first[1], first[2]))[0]
                   for k, ((x, y), p) in enumerate(places) if k != i + 1]
        entry = min(entries)
        if i > 0 and runs[i - 1][0] == row and a - runs[i - 1][2] - 1 <= 3:
            prev_end = inner[i - 1][1]
            gap = after[row][runs[i - 1][2] + 1:a]
            bridge, p = run_cost(gap, prev_end)
            bridge += sgr_cost_any(p, (first[1], first[2]))[0]
            entry = min(entry, bridge)
        extra = entries[0] - entry
        first_extra = extra if first_extra is None else min(first_extra, extra)
        total += entry + inner[i][0]
    total += first_extra
    if end_cursor is not None:
        ex, ey, vis_before, vis_after = end_cursor
        if vis_after:
            total += min(move_cost(x, y, ex, ey) for (x, y), _ in places[1:])
        if vis_before != vis_after:
            total += 6  # ESC[?25h or ESC[?25l
    return total

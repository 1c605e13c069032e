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


def move_cost(fx, fy, tx, ty):
    """Bytes of the shortest move from (fx, fy) to (tx, ty), 0-based."""
    if (fx, fy) == (tx, ty):
        return 0
    r, c = ty + 1, tx + 1
    cup = 3 + (digits(r) if r > 1 else 0) + (1 + digits(c) if c > 1 else 0)
    best = cup
    if fy == ty:
        d = tx - fx
        if d > 0:
            best = min(best, 3 + (digits(d) if d > 1 else 0))
        else:
            best = min(best, -d, 3 + (digits(-d) if -d > 1 else 0), 1 + (3 + (digits(tx) if tx > 1 else 0) if tx else 0))
        best = min(best, 3 + (digits(c) if c > 1 else 0))  # CHA
    if fx == tx:
        d = ty - fy
        best = min(best, 3 + (digits(abs(d)) if abs(d) > 1 else 0))
        best = min(best, 3 + (digits(r) if r > 1 else 0))  # VPA
    if tx == 0:
        # CR, then a vertical move
        d = ty - fy
        vert = 0 if d == 0 else 3 + (digits(abs(d)) if abs(d) > 1 else 0)
        best = min(best, 1 + vert)
    return best


def lower_bound(before, after, cursor, pen, end_cursor=None, cleared=False):
    """before/after: rows of cell looks (ch, fg or None, bg). cursor: (x, y)
    where the terminal cursor stands; pen: (fg, bg). end_cursor: (x, y,
    visible_before, visible_after) or None. Returns the byte count."""
    total = 0
    if cleared:
        total += 4  # ESC[2J
        blank = (" ", None, -1)
        before = [[blank] * len(row) for row in after]
    x, y = cursor
    for row in range(len(after)):
        col = 0
        width = len(after[row])
        while col < width:
            if after[row][col] == before[row][col]:
                col += 1
                continue
            # A run of changed cells starts here. Reach it by a move, or by
            # rewriting the unchanged cells between on the same row.
            move = move_cost(x, y, col, row)
            bridge = None
            if y == row and x <= col and col - x <= 3:
                bridge = 0
                p = pen
                for k in range(x, col):
                    ch, fg, bg = after[row][k]
                    cost, p2 = sgr_cost(p, (fg, bg))
                    bridge += cost + len(ch.encode())
                    p = p2
                if bridge >= move:
                    bridge = None
            if bridge is not None:
                total += bridge
                for k in range(x, col):
                    _, pen = sgr_cost(pen, after[row][k][1:])
            else:
                total += move
            x, y = col, row
            while col < width and after[row][col] != before[row][col]:
                ch, fg, bg = after[row][col]
                cost, pen = sgr_cost(pen, (fg, bg))
                total += cost + len(ch.encode())
                col += 1
                x = min(col, width - 1)
    if end_cursor is not None:
        ex, ey, vis_before, vis_after = end_cursor
        if vis_after:
            total += move_cost(x, y, ex, ey)
        if vis_before != vis_after:
            total += 6  # ESC[?25h or ESC[?25l
    return total

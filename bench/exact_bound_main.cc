// Reads screen changes from standard input and writes their exact
// row-order and column-order minimums and floor, one line each, for
// bench.py:
//   columns rows x y fg bg bce ech rep clear place end_x end_y glyphs
//   (rep: 0 none, 1 of ASCII glyphs, 2 of any)
//   the bytes of each glyph (glyph 0 is the blank)
//   before: glyph fg bg for each cell, row by row (glyph -1: unknown)
//   after: the same
// answered "row_order column_order floor".
#include <iostream>

#include "bench/exact_bound.h"

int main() {
  std::ios::sync_with_stdio(false);
  bench::Problem p;
  int bce, ech, rep, clear, place, glyphs;
  while (std::cin >> p.columns >> p.rows >> p.x >> p.y >> p.fg >> p.bg >> bce >> ech >> rep >>
         clear >> place >> p.end_x >> p.end_y >> glyphs) {
    p.caps = {bce != 0, ech != 0, rep == 2 ? bench::Repeat::kAny
                                  : rep == 1 ? bench::Repeat::kAscii
                                             : bench::Repeat::kNone};
    p.clear_allowed = clear != 0;
    p.place_cursor = place != 0;
    p.glyph_bytes.assign(static_cast<size_t>(glyphs), 0);
    for (int& g : p.glyph_bytes) std::cin >> g;
    const size_t cells = static_cast<size_t>(p.columns * p.rows);
    for (auto* frame : {&p.before, &p.after}) {
      frame->assign(cells, {});
      for (bench::Look& look : *frame) std::cin >> look.glyph >> look.fg >> look.bg;
    }
    const bench::Bound bound = bench::Minimum(p);
    std::cout << bound.row_order << ' ' << bound.column_order << ' ' << bound.floor << std::endl;
  }
  return 0;
}

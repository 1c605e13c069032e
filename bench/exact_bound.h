// The fewest bytes that change a terminal's screen from one frame to
// another, for the benchmark's yardstick. Three figures:
//
// - RowOrderMinimum: the exact minimum over every byte sequence that works
//   through the screen in reading order (the cursor never moves back to a
//   cell before one it has already written, erased or passed), built of
//   these operations and their byte costs:
//     a glyph (its UTF-8 bytes), in the current colours;
//     SGR colour changes (the changed parameters, or a reset with the new
//       colours: ESC [ m, ESC [ 0 ; .. m);
//     cursor moves: CUP, CHA, VPA, CUF, CUB, CUD, CUU, CR, LF, BS;
//     REP (ESC [ n b) right after a glyph, where the terminal has it (of
//       any glyph, or of one ASCII byte only);
//     ECH (ESC [ n X) where it has it, and EL (ESC [ K): with at most one
//       erase pending ahead of the cursor; they fill with the current
//       background where the terminal has background-colour erase (bce),
//       and are used only in the default background where it has not;
//     ED 2 (ESC [ 2 J) before anything else, where the screen may be
//       cleared, in the same colours as an erase.
//   After writing the last column the cursor's column is taken as unknown
//   (terminals differ there): only CR, CHA and CUP leave it.
// - ColumnOrderMinimum: the same, over streams that work down the screen in
//   vertical strips of two or three columns, at any offset (each strip row
//   by row, the strips from left to right, one strip's cells never reached
//   again once the next is begun; an EL only in the last strip; no clear):
//   the order of a writer that draws bars down their columns.
// - Floor: the bytes of every changed non-blank glyph, which any writer in
//   any order must send; where the terminal has REP, of one glyph of each
//   run of like cells on a row that holds a changed one.
//
// A dynamic program over each row's columns, the pen and the pending erase;
// between rows, over where the last row left the cursor and the pen.
#ifndef BUSYPLOT_BENCH_EXACT_BOUND_H_
#define BUSYPLOT_BENCH_EXACT_BOUND_H_

#include <compare>
#include <vector>

namespace bench {

// The terminal's default colour, and a blank's foreground (any).
constexpr int kDefault = -1;
constexpr int kAny = -2;
// A glyph of a cell whose content is not known: it never already looks
// right.
constexpr int kUnknownGlyph = -1;
// Glyph 0 is the blank (one byte, a space).
constexpr int kBlankGlyph = 0;

struct Look {
  int glyph = kBlankGlyph;
  int fg = kAny;  // 0..15, kDefault; kAny for a blank
  int bg = kDefault;  // 0..15, kDefault
  auto operator<=>(const Look&) const = default;
};

// Which glyphs REP repeats.
enum class Repeat { kNone, kAscii, kAny };

struct Capabilities {
  bool bce = false;
  bool ech = false;
  Repeat rep = Repeat::kNone;
};

struct Problem {
  int columns = 0, rows = 0;
  // columns x rows looks, row by row; `before` may hold unknown cells.
  std::vector<Look> before, after;
  // The bytes of each glyph (index = glyph number; 0 is the blank).
  std::vector<int> glyph_bytes;
  // Where the cursor stands (0-based); x == columns: column unknown;
  // y < 0: place unknown.
  int x = 0, y = 0;
  int fg = kDefault, bg = kDefault;  // the pen
  Capabilities caps;
  bool clear_allowed = false;
  // Where the cursor must end, when it is shown at the end.
  bool place_cursor = false;
  int end_x = 0, end_y = 0;
};

struct Bound {
  long row_order = 0;
  long column_order = 0;
  long floor = 0;
};

Bound Minimum(const Problem& problem);

// Byte costs shared with the tests' brute force.
int Digits(int n);
// Bytes of the cheapest cursor move from (fx, fy) to (tx, ty); fx ==
// columns: column unknown; fy < 0: place unknown. Moves in any direction.
int MoveCost(int columns, int fx, int fy, int tx, int ty);
// Bytes of the cheapest SGR from one pen to another (0 when equal).
int SgrCost(int fg, int bg, int to_fg, int to_bg);

}  // namespace bench

#endif  // BUSYPLOT_BENCH_EXACT_BOUND_H_

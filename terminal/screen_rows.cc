// The screen's rows on a terminal: the key line on row 24 of a 24-row one.
#include "terminal/screen_rows.h"

#include <algorithm>

namespace terminal {

using console::kColumns;
using console::kRows;

// On a 24-row terminal, rows 24 and 25 trade places; any other row, even one out of range, comes
// back unchanged.
int ScreenRowShown(int terminal_row, int terminal_rows) {
  if (terminal_rows != kKeyLineTerminalRows) return terminal_row;
  if (terminal_row == kRows - 1) return kRows;
  if (terminal_row == kRows) return kRows - 1;
  return terminal_row;
}

console::Screen TerminalView(const console::Screen& screen, int terminal_rows) {
  if (terminal_rows != kKeyLineTerminalRows) return screen;
  console::Screen view = screen;
  const auto row_start = [](int row) { return static_cast<size_t>((row - 1) * kColumns); };
  // Swapping keeps both rows' cells; the ranges, from offsets 23 and 24 times kColumns, adjoin
  // without overlapping, as swap_ranges requires.
  std::swap_ranges(view.begin() + row_start(kRows - 1), view.begin() + row_start(kRows),
                   view.begin() + row_start(kRows));
  return view;
}

console::Cursor TerminalCursor(const console::Cursor& cursor, int terminal_rows) {
  console::Cursor moved = cursor;
  // Relies on the mapping being its own inverse: a cursor on screen row 25 moves to terminal row
  // 24.
  moved.row = ScreenRowShown(cursor.row, terminal_rows);
  return moved;
}

}  // namespace terminal

// Which of the PC's 25 rows each row of a terminal shows. A terminal of
// exactly 24 rows (most open at 80 x 24) shows the key line, row 25, on its
// row 24 in place of the Midnight/Noon row; every other terminal shows each
// row on its own. Rows are 1-based, as in console.h.
#ifndef BUSYPLOT_TERMINAL_SCREEN_ROWS_H_
#define BUSYPLOT_TERMINAL_SCREEN_ROWS_H_

#include "console/console.h"

namespace terminal {

// The terminal height that moves the key line up.
inline constexpr int kKeyLineTerminalRows = 24;

// The screen row shown on `terminal_row` of a terminal `terminal_rows`
// high. The mapping is its own inverse: the same call gives the terminal
// row a screen row is drawn on (on 24 rows, screen row 24 falls on row 25,
// off the terminal).
int ScreenRowShown(int terminal_row, int terminal_rows);

// The screen as the terminal's rows show it: row r of the result is the
// screen row that terminal row r shows.
console::Screen TerminalView(const console::Screen& screen, int terminal_rows);
// The cursor in the terminal's rows.
console::Cursor TerminalCursor(const console::Cursor& cursor, int terminal_rows);

}  // namespace terminal

#endif  // BUSYPLOT_TERMINAL_SCREEN_ROWS_H_

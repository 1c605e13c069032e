// The text window toolkit: every text, window and yes/no question of the
// program goes through these operations on the console's cells.
// Coordinates are 1-based: column 1..80, row 1..25.
#ifndef BUSYPLOT_SCREEN_WINDOW_H_
#define BUSYPLOT_SCREEN_WINDOW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"

namespace screen {

constexpr int kMaxWindows = 10;
constexpr int kFrameStyleSingle = 6;

// Box and block characters of code page 437.
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';
constexpr char kFullBlock = '\xDB';
constexpr char kLightShade = '\xB0';
constexpr char kMiddleDot = '\xFA';

// The cells a window covers, with the cursor as it stood, for CloseWindow.
struct SavedWindow {
  int x1, y1, x2, y2;  // the saved area
  std::vector<console::Cell> cells;
  console::Cursor cursor;
};

// The stack of open windows; one per console, owned by the run.
struct Windows {
  std::vector<SavedWindow> stack;
};

// Puts the text, cut to 80 characters, into consecutive cells from (column,
// row) on. Neither the cursor moves nor the screen scrolls; a text longer
// than the rest of the row runs on into the next.
void PutText(console::Console& con, int column, int row, int foreground, int background,
             const std::string& text);

// Saves the cells the window and its shadow will cover and the cursor, then
// draws the frame (style 6: single line) and fills the inside with blanks.
// The shadow is on column x1-1 and on row y2+1. Beyond 10 open windows it
// does nothing.
void OpenFramedWindow(console::Console& con, Windows& windows, int x1, int y1, int x2, int y2,
                      int foreground, int background, int style);
// Puts back what the most recent window covered, then the cursor.
void CloseWindow(console::Console& con, Windows& windows);

// The screen as it would be with every open window closed.
console::Screen ScreenBeneath(const console::Console& con, const Windows& windows);
// Changes a cell of the screen beneath the open windows: on the screen
// where no window hides it, and in what each window covering it puts back
// when it closes. A window's frame, inside and shadow hide what lies
// beneath; the three cells of its saved area that its shadow leaves out
// do not.
void PutBeneath(console::Console& con, Windows& windows, int column, int row, console::Cell cell);

// A yes/no answer in a one-cell field at (column, row); the flag becomes
// true only for "Y". The flag's value on entry is the starting answer.
void AskYesNo(console::Console& con, int column, int row, const std::string& prompt,
              int frame_style, bool& flag);

void HideCursor(console::Console& con);
void ShowCursor(console::Console& con);

}  // namespace screen

#endif  // BUSYPLOT_SCREEN_WINDOW_H_

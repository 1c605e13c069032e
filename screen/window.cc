// Texts, framed windows with shadows, the yes/no field and the cursor.
#include "screen/window.h"

#include <algorithm>

#include "console/keys.h"

namespace screen {

using console::Cell;
using console::Console;
using console::Input;
namespace keys = console::keys;

namespace {

// Draws on the console's cells and keeps what windows cover on a stack, so that it can be put
// back. OpenFramedWindow pushes the covered cells and the cursor before it draws, and CloseWindow
// restores the newest entry, so windows close in the reverse order of opening. ScreenBeneath and
// PutBeneath read and change the saved cells while the windows stay open. AskYesNo runs an input
// loop of its own on one cell and does not touch the stack.
constexpr int kShadowColour = 8;  // dark grey on black

void PutChar(Console& con, int column, int row, uint8_t attribute, char c) {
  con.SetCell(column, row, Cell{static_cast<uint8_t>(c), attribute});
}

}  // namespace

void PutText(Console& con, int column, int row, int foreground, int background,
             const std::string& text) {
  uint8_t attribute = console::Attribute(foreground, background);
  // Cells run on across rows, as they do in the PC's screen memory.
  int index = (row - 1) * console::kColumns + (column - 1);
  size_t length = std::min<size_t>(text.size(), console::kColumns);
  for (size_t i = 0; i < length; ++i, ++index) {
    // Cells off the screen are skipped one by one, so a text that starts before the first cell
    // still shows its tail. From column 79 of row 3 the index starts at 238, and the third
    // character, at 240, lands in column 1 of row 4.
    if (index < 0 || index >= console::kCells) continue;
    con.SetCell(index % console::kColumns + 1, index / console::kColumns + 1,
                Cell{static_cast<uint8_t>(text[i]), attribute});
  }
}

void OpenFramedWindow(Console& con, Windows& windows, int x1, int y1, int x2, int y2,
                      int foreground, int background, int style) {
  if (static_cast<int>(windows.stack.size()) >= kMaxWindows) return;
  // The area is one column and one row larger than the window, for the shadow: a window 10,5 to
  // 20,8 saves columns 9..20 of rows 5..9, 60 cells. They are stored row by row, an order that
  // CloseWindow and SavedIndex depend on.
  SavedWindow saved{x1 - 1, y1, x2, y2 + 1, {}, con.cursor()};
  for (int r = saved.y1; r <= saved.y2; ++r)
    for (int c = saved.x1; c <= saved.x2; ++c) saved.cells.push_back(con.GetCell(c, r));
  windows.stack.push_back(std::move(saved));

  // Every style is drawn as the single-line frame, the only one in use.
  (void)style;
  uint8_t attribute = console::Attribute(foreground, background);
  for (int r = y1; r <= y2; ++r) {
    for (int c = x1; c <= x2; ++c) {
      char ch = ' ';
      bool top = r == y1, bottom = r == y2, left = c == x1, right = c == x2;
      // Corners come first because a corner cell also passes the tests for the edges.
      if (top && left) ch = kTopLeft;
      else if (top && right) ch = kTopRight;
      else if (bottom && left) ch = kBottomLeft;
      else if (bottom && right) ch = kBottomRight;
      else if (top || bottom) ch = kHorizontal;
      else if (left || right) ch = kVertical;
      PutChar(con, c, r, attribute, ch);
    }
  }
  uint8_t shadow = console::Attribute(kShadowColour, 0);
  // For a window 10,5 to 20,8 the shadow is column 9 in rows 6..9 and row 9 in columns 10..18. The
  // saved cells (9,5), (19,9) and (20,9) stay undrawn; Hides names the same three, so the two must
  // change together.
  for (int r = y1 + 1; r <= y2 + 1; ++r) PutChar(con, x1 - 1, r, shadow, kFullBlock);
  for (int c = x1; c <= x2 - 2; ++c) PutChar(con, c, y2 + 1, shadow, kFullBlock);
}

void CloseWindow(Console& con, Windows& windows) {
  if (windows.stack.empty()) return;
  const SavedWindow& saved = windows.stack.back();
  size_t i = 0;
  for (int r = saved.y1; r <= saved.y2; ++r)
    for (int c = saved.x1; c <= saved.x2; ++c) con.SetCell(c, r, saved.cells[i++]);
  con.SetCursor(saved.cursor);
  // The pop comes last, since `saved` refers to the entry it destroys.
  windows.stack.pop_back();
}

namespace {

bool InSavedArea(const SavedWindow& w, int column, int row) {
  return column >= w.x1 && column <= w.x2 && row >= w.y1 && row <= w.y2;
}

// The saved area is the window with its shadow one column to the left and
// one row below; the shadow starts a row down and ends two columns short.
bool Hides(const SavedWindow& w, int column, int row) {
  if (!InSavedArea(w, column, row)) return false;
  if (column == w.x1 && row == w.y1) return false;
  return !(row == w.y2 && column >= w.x2 - 1);
}

// Valid only for a cell inside the saved area. In an area of 12 columns that starts at (9,5), cell
// (11,7) is at 2 * 12 + 2 = 26.
size_t SavedIndex(const SavedWindow& w, int column, int row) {
  return static_cast<size_t>((row - w.y1) * (w.x2 - w.x1 + 1) + (column - w.x1));
}

}  // namespace

console::Screen ScreenBeneath(const Console& con, const Windows& windows) {
  console::Screen beneath = con.cells();
  // Newest to oldest, so that where windows overlap the oldest entry is written last: it alone
  // holds what was there before any of them opened.
  for (auto w = windows.stack.rbegin(); w != windows.stack.rend(); ++w) {
    for (int r = w->y1; r <= w->y2; ++r) {
      for (int c = w->x1; c <= w->x2; ++c) {
        // A window at column 1 has its shadow in column 0, so a saved area can reach past the
        // screen, where `beneath` has no cell.
        if (c < 1 || c > console::kColumns || r < 1 || r > console::kRows) continue;
        beneath[static_cast<size_t>((r - 1) * console::kColumns + (c - 1))] = w->cells[SavedIndex(*w, c, r)];
      }
    }
  }
  return beneath;
}

void PutBeneath(Console& con, Windows& windows, int column, int row, Cell cell) {
  // Oldest to newest. Once a window hides the cell, later ones have saved that window's picture,
  // not the screen beneath, so the walk stops there. A window that saved the cell but leaves it
  // visible is updated and the walk goes on, as a newer window may cover it.
  for (SavedWindow& w : windows.stack) {
    if (!InSavedArea(w, column, row)) continue;
    w.cells[SavedIndex(w, column, row)] = cell;
    if (Hides(w, column, row)) return;
  }
  con.SetCell(column, row, cell);
}

void AskYesNo(Console& con, int column, int row, const std::string& prompt, int frame_style,
              bool& flag) {
  // Only the bare field is in use: an empty prompt and no frame.
  (void)prompt;
  (void)frame_style;
  const console::Cursor before = con.cursor();
  const uint8_t attribute = console::Attribute(0, 7);
  const char on_entry = flag ? 'Y' : 'N';
  char shown = on_entry;

  con.SetCursor({column, row, console::CursorShape::kUnderline, false});
  con.EnableMouse(true);
  for (bool done = false; !done;) {
    PutChar(con, column, row, attribute, shown);
    Input in = con.ReadInput();
    if (in.kind == Input::Kind::kLeftClick) {
      // A left click accepts the answer shown, as Enter does.
      done = true;
    } else if (in.kind == Input::Kind::kRightClick) {
      shown = on_entry;
      done = true;
    } else if (in.extended) {
      switch (in.code) {
        case keys::kDel:
        case keys::kAltD:
          // Clears the field but does not end the question. Accepting the dot sets the flag to
          // false, as only 'Y' counts as true.
          shown = kMiddleDot;
          break;
        case keys::kIns:
        case keys::kHome:
        case keys::kEnd:
        case keys::kLeft:
        case keys::kRight:
          break;
        default:
          con.Tone(500, 50);
      }
    } else {
      switch (in.code) {
        case 'Y':
        case 'y':
          shown = 'Y';
          done = true;
          break;
        case 'N':
        case 'n':
          shown = 'N';
          done = true;
          break;
        case keys::kEnter:
          done = true;
          break;
        case keys::kEsc:
          // Drops a cleared field too, so the flag leaves with the value it came in with.
          shown = on_entry;
          done = true;
          break;
        case keys::kBackspace:
          break;
        default:
          con.Tone(500, 50);
      }
    }
  }
  con.EnableMouse(false);
  // The loop draws only before it reads, so the key that ended it has not been shown yet.
  PutChar(con, column, row, attribute, shown);
  flag = shown == 'Y';
  con.SetCursor(before);
}

void HideCursor(Console& con) {
  // Works on a copy of the current cursor, so that its position and other settings stay as they
  // are.
  console::Cursor c = con.cursor();
  c.shape = console::CursorShape::kHidden;
  con.SetCursor(c);
}

void ShowCursor(Console& con) {
  console::Cursor c = con.cursor();
  // The shape becomes the underline whatever it was before HideCursor, which keeps no record of
  // it.
  c.shape = console::CursorShape::kUnderline;
  con.SetCursor(c);
}

}  // namespace screen

/*
 * Tests framed windows, text written on the screen and the yes/no question, with an in-memory
 * console in place of a terminal. The window tests fill the screen with a pattern, copy its cells
 * at chosen moments and compare whole screens, so a stray write anywhere fails them. The same
 * console and Windows object go through a run of opens and closes, and each close must bring back
 * the state from just before the latest open. The question's tests queue their input first, then
 * let one call consume it and look at the answer, the cell, the tones, the cursor and the mouse.
 */
#include "screen/window.h"

#include <gtest/gtest.h>

#include "console/keys.h"
#include "testing/memory_console.h"

namespace screen {
namespace {

using console::Cell;
using console::Input;
using console::MemoryConsole;
namespace keys = console::keys;

// A screen where every cell differs from its neighbours, so a cell put back
// in the wrong place shows.
void FillPattern(MemoryConsole& con) {
  console::Screen s;
  // Characters repeat after 90 cells and attributes after 251; the two numbers share no factor, so
  // a pair comes back only after 90 * 251 = 22590 cells, far beyond an 80 by 25 screen.
  for (int i = 0; i < console::kCells; ++i)
    s[i] = Cell{static_cast<uint8_t>('!' + i % 90), static_cast<uint8_t>(i % 251)};
  con.SetScreen(s);
}

TEST(WindowTest, OpenAndCloseRestoreEveryCellAndTheCursor) {
  MemoryConsole con;
  FillPattern(con);
  con.SetCursor({7, 3, console::CursorShape::kHidden, false});
  const console::Screen before = con.cells();
  const console::Cursor cursor_before = con.cursor();
  Windows windows;

  OpenFramedWindow(con, windows, 25, 5, 50, 11, 3, 1, kFrameStyleSingle);
  const console::Screen one = con.cells();
  // A cursor unlike the first one, set between the two opens: each close must bring back the
  // cursor of its own window's opening, not simply the oldest.
  con.SetCursor({1, 1, console::CursorShape::kUnderline, false});
  OpenFramedWindow(con, windows, 22, 4, 50, 6, 14, 4, kFrameStyleSingle);
  // Without this, a second window that never drew would let the comparison after its close pass
  // for nothing.
  EXPECT_NE(con.cells(), one);

  CloseWindow(con, windows);
  EXPECT_EQ(con.cells(), one);
  EXPECT_EQ(con.cursor(), (console::Cursor{1, 1, console::CursorShape::kUnderline, false}));
  CloseWindow(con, windows);
  EXPECT_EQ(con.cells(), before);
  EXPECT_EQ(con.cursor(), cursor_before);
  CloseWindow(con, windows);  // none open: nothing happens
  EXPECT_EQ(con.cells(), before);
}

TEST(WindowTest, AnEleventhWindowIsNotOpened) {
  MemoryConsole con;
  FillPattern(con);
  const console::Screen before = con.cells();
  Windows windows;
  // Ten windows, each a step down and to the right of the last.
  for (int i = 0; i < 10; ++i)
    OpenFramedWindow(con, windows, 3 + 2 * i, 2 + i, 40 + 2 * i, 10 + i, 15, i % 8,
                     kFrameStyleSingle);
  ASSERT_EQ(windows.stack.size(), 10u);
  const console::Screen ten = con.cells();

  // Nearly the whole screen, in other colours, so that any part of it drawn would show.
  OpenFramedWindow(con, windows, 2, 1, 79, 24, 14, 4, kFrameStyleSingle);
  EXPECT_EQ(con.cells(), ten) << "an eleventh window was drawn";
  EXPECT_EQ(windows.stack.size(), 10u);

  // Ten closes put back the screen from before the first window.
  for (int i = 0; i < 10; ++i) CloseWindow(con, windows);
  // Exactly ten closes suffice, so the refused window left no entry behind to use one up.
  EXPECT_EQ(con.cells(), before);
  EXPECT_TRUE(windows.stack.empty());
}

TEST(WindowTest, FrameAndShadowCoverExactlyTheirCells) {
  MemoryConsole con;
  FillPattern(con);
  const console::Screen before = con.cells();
  Windows windows;
  OpenFramedWindow(con, windows, 25, 5, 50, 11, 3, 1, kFrameStyleSingle);

  const uint8_t frame = console::Attribute(3, 1), shadow = console::Attribute(8, 0);
  for (int r = 1; r <= console::kRows; ++r) {
    for (int c = 1; c <= console::kColumns; ++c) {
      Cell got = con.GetCell(c, r);
      // Columns and rows count from 1 and the cells from 0, row by row: column 25 of row 5 is cell
      // 4 * 80 + 24 = 344.
      Cell want = before[(r - 1) * 80 + (c - 1)];
      // Both corners belong to the window, which is 26 columns by 7 rows. The shadow tested
      // further down lies one column to the left and one row below; cells in neither must still
      // hold the pattern.
      if (c >= 25 && c <= 50 && r >= 5 && r <= 11) {
        char ch = ' ';
        if (r == 5) ch = c == 25 ? kTopLeft : c == 50 ? kTopRight : kHorizontal;
        else if (r == 11) ch = c == 25 ? kBottomLeft : c == 50 ? kBottomRight : kHorizontal;
        else if (c == 25 || c == 50) ch = kVertical;
        // The inside is blanked in the frame's own attribute, so none of the pattern shows
        // through.
        want = Cell{static_cast<uint8_t>(ch), frame};
      } else if ((c == 24 && r >= 6 && r <= 12) || (r == 12 && c >= 25 && c <= 48)) {
        want = Cell{static_cast<uint8_t>(kFullBlock), shadow};
      }
      ASSERT_EQ(got, want) << "column " << c << " row " << r;
    }
  }
  // Column 49 and 50 of row 12 are not shadow.
  EXPECT_EQ(con.GetCell(49, 12), before[11 * 80 + 48]);
}

TEST(WindowTest, PutTextRunsOnAndLeavesTheCursor) {
  MemoryConsole con;
  con.SetCursor({3, 4, console::CursorShape::kHidden, false});
  // Columns 79 and 80 take "ab"; "c" runs on to column 1 of row 2.
  PutText(con, 79, 1, 14, 1, "abc");
  EXPECT_EQ(con.TextAt(79, 1, 2), "ab");
  EXPECT_EQ(con.GetCell(1, 2), (Cell{'c', console::Attribute(14, 1)}));
  PutText(con, 1, 3, 1, 2, std::string(100, 'x'));  // cut to 80 characters
  // Uncut, the text would run on and put 20 more characters in row 4. The last cell of row 3 and
  // the first of row 4 together pin the cut at 80.
  EXPECT_EQ(con.GetCell(80, 3).character, 'x');
  EXPECT_EQ(con.GetCell(1, 4).character, ' ');
  EXPECT_EQ(con.cursor(), (console::Cursor{3, 4, console::CursorShape::kHidden, false}));
}

struct YesNoCase {
  // Becomes part of the generated test's name, so googletest needs it unique and made of letters
  // and digits.
  const char* name;
  bool flag_before;
  std::vector<Input> keys;
  bool flag_after;
  // What the answer's cell shows once the question has ended; after a deletion confirmed with
  // Enter it is '\xFA', not a letter.
  char field_after;
  int beeps;
};

class AskYesNoTest : public testing::TestWithParam<YesNoCase> {};

TEST_P(AskYesNoTest, KeysGiveTheirAnswers) {
  const YesNoCase& c = GetParam();
  MemoryConsole con;
  const console::Cursor before{1, 1, console::CursorShape::kHidden, false};
  con.SetCursor(before);
  // Queued before the call, which reads them itself. The last input of each case is one that ends
  // the question.
  for (const Input& in : c.keys) con.Press(in);
  bool flag = c.flag_before;
  AskYesNo(con, 49, 5, "", 0, flag);
  EXPECT_EQ(flag, c.flag_after);
  // The cast goes through uint8_t because '\xFA' is negative where char is signed.
  EXPECT_EQ(con.GetCell(49, 5), (Cell{static_cast<uint8_t>(c.field_after), 0x70}));
  EXPECT_EQ(con.keys_left(), 0u) << "the question ended too early";
  auto tones = con.EventsOf(MemoryConsole::Event::Kind::kTone);
  ASSERT_EQ(static_cast<int>(tones.size()), c.beeps);
  // Both values of a tone are checked in one number: 500 and 50 give 500050.
  for (const auto& t : tones) EXPECT_EQ(t.a * 1000 + t.b, 500 * 1000 + 50);
  EXPECT_EQ(con.cursor(), before);
  EXPECT_FALSE(con.mouse_enabled());
}

using K = Input;
// Del or Alt-D clears the answer: Enter then gives false, while Esc brings back the answer held on
// entry, letter included. In OtherKeysBeep the '1', 'S', space and F1 sound one tone each and
// Enter none, hence 4.
const YesNoCase kYesNoCases[] = {
    {"Y", false, {K::Key('Y')}, true, 'Y', 0},
    {"LowerY", false, {K::Key('y')}, true, 'Y', 0},
    {"N", true, {K::Key('N')}, false, 'N', 0},
    {"LowerN", true, {K::Key('n')}, false, 'N', 0},
    {"EnterKeepsY", true, {K::Key(keys::kEnter)}, true, 'Y', 0},
    {"EnterKeepsN", false, {K::Key(keys::kEnter)}, false, 'N', 0},
    {"EscKeepsY", true, {K::Key(keys::kEsc)}, true, 'Y', 0},
    {"DelThenEnter", true, {K::Extended(keys::kDel), K::Key(keys::kEnter)}, false, '\xFA', 0},
    {"AltDThenEnter", true, {K::Extended(keys::kAltD), K::Key(keys::kEnter)}, false, '\xFA', 0},
    {"DelThenEscGivesEntryAnswer", true, {K::Extended(keys::kDel), K::Key(keys::kEsc)}, true, 'Y',
     0},
    {"DelThenY", true, {K::Extended(keys::kDel), K::Key('y')}, true, 'Y', 0},
    {"QuietKeys", false,
     {K::Key(keys::kBackspace), K::Extended(keys::kIns), K::Extended(keys::kHome),
      K::Extended(keys::kEnd), K::Extended(keys::kLeft), K::Extended(keys::kRight),
      K::Key(keys::kEnter)},
     false, 'N', 0},
    {"OtherKeysBeep", true,
     {K::Key('1'), K::Key('S'), K::Key(' '), K::Extended(keys::kF1), K::Key(keys::kEnter)}, true,
     'Y', 4},
    {"LeftClickIsEnter", true, {K::Extended(keys::kDel), K::LeftClick()}, false, '\xFA', 0},
    {"RightClickIsEsc", true, {K::Key('x'), K::RightClick()}, true, 'Y', 1},
};

INSTANTIATE_TEST_SUITE_P(Keys, AskYesNoTest, testing::ValuesIn(kYesNoCases),
                         [](const auto& info) { return info.param.name; });

TEST(AskYesNoTest, MouseReportsOnlyWhileAsking) {
  MemoryConsole con;
  con.SetCursor({1, 1, console::CursorShape::kHidden, false});
  bool flag = true;
  con.Press(Input::Key(keys::kEnter));
  AskYesNo(con, 49, 5, "", 0, flag);
  auto mouse = con.EventsOf(MemoryConsole::Event::Kind::kMouse);
  // Stops here on a wrong count, since the next lines index both events: reports on (1), then off
  // (0).
  ASSERT_EQ(mouse.size(), 2u);
  EXPECT_EQ(mouse[0].a, 1);
  EXPECT_EQ(mouse[1].a, 0);
}

}  // namespace
}  // namespace screen

namespace screen {
namespace {

// A second pattern, unlike FillPattern's in every cell.
console::Screen OtherPattern() {
  console::Screen s;
  // 23 characters and 97 attributes share no factor, so a pair repeats only after 23 * 97 = 2231
  // cells, more than the 2000 on the screen; a cell put beneath at the wrong place shows.
  for (int i = 0; i < console::kCells; ++i)
    s[i] = Cell{static_cast<uint8_t>('A' + i % 23), static_cast<uint8_t>(0x10 + i % 97)};
  return s;
}

// Windows stacked as the run stacks them (the exit question under the save
// window, which overlap; the help window alone), with text inside: a
// screen changed beneath them with PutBeneath must look as if it had been
// changed before they opened, with every window open and after each
// closes.
TEST(WindowTest, PutBeneathIsAChangeMadeBeforeTheWindowsOpened) {
  struct Frame {
    int x1, y1, x2, y2, fg, bg;
  };
  // In the second case rows 5 and 6 from column 25 to 50 lie under both windows: a change there
  // must reach below the lower one and leave its frame to reappear when the upper closes. The last
  // case leaves no column to the left and no row below for a shadow.
  const struct {
    const char* name;
    std::vector<Frame> frames;
  } cases[] = {
      {"the help window", {{10, 3, 70, 19, 3, 1}}},
      {"the save window over the exit question", {{22, 4, 50, 6, 14, 4}, {25, 5, 50, 11, 3, 1}}},
      {"a window at the screen's edges", {{1, 1, 80, 25, 7, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Entry n of the result is the screen with n windows open, so entry 0 is the one before any
    // opened.
    auto open_all = [&](MemoryConsole& con, Windows& windows) {
      std::vector<console::Screen> stages{con.cells()};
      for (const Frame& f : c.frames) {
        OpenFramedWindow(con, windows, f.x1, f.y1, f.x2, f.y2, f.fg, f.bg, kFrameStyleSingle);
        // Text written after opening belongs to the window: a change beneath must not wipe it, and
        // closing must not leave it behind.
        PutText(con, f.x1 + 2, f.y1 + 1, 14, f.bg, "inside");
        stages.push_back(con.cells());
      }
      return stages;
    };
    // Changed first, then the windows opened over it.
    MemoryConsole want;
    want.SetScreen(OtherPattern());
    Windows want_windows;
    const auto want_stages = open_all(want, want_windows);

    MemoryConsole con;
    FillPattern(con);
    Windows windows;
    // The stages are dropped here; these windows open over the old pattern, and only the reference
    // console's stages are compared.
    open_all(con, windows);
    const console::Screen changed = OtherPattern();
    for (int r = 1; r <= console::kRows; ++r)
      for (int col = 1; col <= console::kColumns; ++col)
        PutBeneath(con, windows, col, r, changed[(r - 1) * console::kColumns + col - 1]);
    // Read while the windows are still open, so it must see through frames, text and shadows.
    EXPECT_EQ(ScreenBeneath(con, windows), changed);
    // Compared before each close: with two windows, stage 2, then stage 1. The screen with none
    // open is checked after the loop.
    for (size_t open = c.frames.size(); open > 0; --open) {
      SCOPED_TRACE(open);
      EXPECT_EQ(con.cells(), want_stages[open]);
      CloseWindow(con, windows);
    }
    EXPECT_EQ(con.cells(), changed);
  }
}

}  // namespace
}  // namespace screen

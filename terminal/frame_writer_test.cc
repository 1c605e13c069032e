#include "terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "terminal/screen_rows.h"
#include "testing/test_screens.h"

namespace terminal {

using console::BlankScreen;
using console::kHidden;
using console::Put;

using console::Cell;
using console::Cursor;
using console::CursorShape;
using console::Screen;
using console::kCells;
using console::kColumns;
using console::kNormalAttribute;
using console::kRows;
namespace {

constexpr int kDefaultForeground = 39, kDefaultBackground = 49;
constexpr int kGrey = 37, kBlack = 40;

// What the terminal is expected to show for a PC colour: SGR codes.
constexpr int kForegroundCode[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                     90, 94, 92, 96, 91, 95, 93, 97};
constexpr int kBackgroundCode[8] = {40, 44, 42, 46, 41, 45, 43, 47};

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) out += "ESC";
    else if (c < 0x20) out += "^" + std::string(1, static_cast<char>(c + 64));
    else out += static_cast<char>(c);
  }
  return out;
}

// A terminal that knows only what the writer may send, with auto-wrap off.
// Anything else, and any move that would lean on where a terminal leaves the
// cursor after its last column, is a test failure.
class TestTerminal {
 public:
  struct Glyph {
    std::string text = "?";  // what the terminal showed before the program
    int foreground = 0;
    int background = 0;
  };

  TestTerminal(int columns, int rows, Capabilities caps = {})
      : columns_(columns), rows_(rows), grid_(columns * rows), caps_(caps) {}

  void SetVisible(bool visible) { visible_ = visible; }
  void SetSaved(int column, int row) { saved_column_ = column, saved_row_ = row; }
  // The content is lost, as a terminal may when it is resized.
  void Scramble() { grid_.assign(grid_.size(), Glyph{}); }
  // A new size: the content lost, the colours and the cursor kept.
  void Resize(int columns, int rows) {
    columns_ = columns, rows_ = rows;
    grid_.assign(static_cast<size_t>(columns * rows), Glyph{});
    row_ = std::min(row_, rows), column_ = std::min(column_, columns);
  }

  const Glyph& At(int column, int row) const { return grid_[(row - 1) * columns_ + column - 1]; }
  int row() const { return row_; }
  int column() const { return column_; }
  bool column_known() const { return column_known_; }
  bool visible() const { return visible_; }

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const unsigned char c = bytes[i];
      const bool repeat = c == 0x1B && bytes.compare(i, 2, "\x1b[") == 0 &&
                          bytes.find('b', i) == bytes.find_first_not_of("0123456789", i + 2);
      if (!repeat) last_.reset();  // REP repeats only the glyph just written
      if (c == 0x1B) {
        i = Escape(bytes, i);
      } else if (c == '\r') {
        column_ = 1, column_known_ = true, ++i;
      } else if (c == '\n') {
        EXPECT_LT(row_, rows_) << "LF would scroll";
        EXPECT_TRUE(row_known_) << "LF after a wrap";
        ++row_, ++i;
      } else if (c == '\b') {
        Relative(-1);
        ++i;
      } else {
        i = Character(bytes, i);
      }
    }
  }

 private:
  void Relative(int right) {
    EXPECT_TRUE(column_known_) << "relative move after the last column";
    column_ += right;
    EXPECT_GE(column_, 1);
    EXPECT_LE(column_, columns_);
  }

  size_t Escape(const std::string& b, size_t i) {
    if (i + 1 < b.size() && b[i + 1] == '8') {
      row_ = saved_row_, column_ = saved_column_, column_known_ = true;
      foreground_ = kDefaultForeground, background_ = kDefaultBackground;
      return i + 2;
    }
    if (i + 1 >= b.size() || b[i + 1] != '[') {
      ADD_FAILURE() << "unexpected escape at " << i;
      return i + 1;
    }
    size_t j = i + 2;
    bool is_private = j < b.size() && b[j] == '?';
    if (is_private) ++j;
    std::vector<int> params{0};
    bool any = false;
    for (; j < b.size() && ((b[j] >= '0' && b[j] <= '9') || b[j] == ';'); ++j) {
      any = true;
      if (b[j] == ';') params.push_back(0);
      else params.back() = params.back() * 10 + (b[j] - '0');
    }
    if (j >= b.size()) {
      ADD_FAILURE() << "sequence cut short";
      return j;
    }
    const char final = b[j];
    const int n = params[0] == 0 ? 1 : params[0];
    if (is_private) {
      EXPECT_TRUE(params[0] == 25 && (final == 'h' || final == 'l')) << "private " << final;
      visible_ = final == 'h';
    } else if (final == 'H') {
      row_ = n;
      column_ = params.size() > 1 && params[1] > 0 ? params[1] : 1;
      column_known_ = row_known_ = true;
      EXPECT_TRUE(row_ <= rows_ && column_ <= columns_) << "CUP off the terminal";
    } else if (final == 'G') {
      column_ = n, column_known_ = true;
      EXPECT_LE(column_, columns_);
    } else if (final == 'd') {
      row_ = n, row_known_ = true;
      EXPECT_LE(row_, rows_);
    } else if (final == 'A') {
      EXPECT_TRUE(row_known_) << "move up after a wrap";
      row_ -= n;
      EXPECT_GE(row_, 1);
    } else if (final == 'B') {
      EXPECT_TRUE(row_known_) << "move down after a wrap";
      row_ += n;
      EXPECT_LE(row_, rows_);
    } else if (final == 'C') {
      Relative(n);
    } else if (final == 'D') {
      Relative(-n);
    } else if (final == 'J') {
      EXPECT_EQ(params[0], 2);
      Erasing();
      grid_.assign(grid_.size(), Glyph{" ", kDefaultForeground, background_});
    } else if (final == 'K') {
      EXPECT_EQ(params[0], 0);
      Erasing();
      for (int c = column_; c <= columns_; ++c) grid_[(row_ - 1) * columns_ + c - 1] = {" ", 0, background_};
    } else if (final == 'X') {
      EXPECT_TRUE(caps_.erase_characters) << "ECH unknown here";
      Erasing();
      for (int c = column_; c < column_ + n && c <= columns_; ++c)
        grid_[(row_ - 1) * columns_ + c - 1] = {" ", 0, background_};
    } else if (final == 'b') {
      EXPECT_NE(caps_.repeat, RepeatGlyphs::kNone) << "REP unknown here";
      EXPECT_TRUE(last_.has_value()) << "REP after no glyph";
      const std::string glyph = last_ ? *last_ : "";
      // Such a terminal drops the repeats of any other glyph.
      if (caps_.repeat == RepeatGlyphs::kAscii) {
        EXPECT_EQ(glyph.size(), 1u) << "REP of a glyph beyond ASCII";
      }
      for (int k = 0; k < n && !glyph.empty(); ++k) Character(glyph, 0);
    } else if (final == 'm') {
      if (!any) params = {0};
      for (int p : params) {
        if (p == 0) foreground_ = kDefaultForeground, background_ = kDefaultBackground;
        else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97) || p == 39) foreground_ = p;
        else if ((p >= 40 && p <= 47) || p == 49) background_ = p;
        else ADD_FAILURE() << "SGR " << p;
      }
    } else {
      ADD_FAILURE() << "unexpected final " << final;
    }
    return j + 1;
  }

  // An erase in a colour is sure only with background-colour erase; it
  // leaves the cursor where it is.
  void Erasing() {
    EXPECT_TRUE(caps_.background_erase || background_ == kDefaultBackground) << "erase in a colour";
    EXPECT_TRUE(column_known_) << "erase at an unknown column";
  }

  size_t Character(const std::string& b, size_t i) {
    const unsigned char lead = b[i];
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t cp = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (size_t k = 1; k < length && i + k < b.size(); ++k) cp = (cp << 6) | (b[i + k] & 0x3F);
    EXPECT_FALSE(cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F))
        << "control character " << cp << " at byte " << i;
    EXPECT_TRUE(column_known_) << "glyph written at an unknown column";
    EXPECT_LE(column_, columns_);
    EXPECT_LE(row_, rows_);
    if (column_known_ && column_ <= columns_ && row_ <= rows_)
      grid_[(row_ - 1) * columns_ + column_ - 1] = {b.substr(i, length), foreground_, background_};
    // Where the cursor is after the last column differs between terminals.
    EXPECT_TRUE(row_known_) << "glyph written after a wrap, on an unknown row";
    if (caps_.wraps_at_once && column_ >= columns_) {
      // The next row at once; on the last row the whole screen would scroll.
      EXPECT_LT(row_, rows_) << "the bottom-right cell written: the terminal scrolls";
      ++row_, column_ = 1, row_known_ = false;
      return i + length;
    }
    if (column_ >= columns_) column_known_ = false;
    else ++column_;
    last_ = b.substr(i, length);
    return i + length;
  }

  int columns_, rows_;
  std::vector<Glyph> grid_;
  int row_ = 1, column_ = 1;
  bool column_known_ = false;  // unknown until the first absolute move
  bool row_known_ = true;      // false after a wrap, until an absolute move
  int saved_row_ = 1, saved_column_ = 1;
  int foreground_ = kDefaultForeground, background_ = kDefaultBackground;
  bool visible_ = true;
  Capabilities caps_;
  std::optional<std::string> last_;  // the glyph just written
};

bool IsBlank(uint8_t c) { return c == 0 || c == ' ' || c == 0xFF; }

// Checks that the terminal shows `screen` on its top left (all of it, or the
// cells where `owned` says so; the others must still show what was there),
// on exactly 24 rows with row 25 on row 24. The console's normal colours are
// the PC's grey on black once the writer has cleared the terminal, the
// terminal's own before.
// A terminal that wraps at once keeps its bottom-right cell unwritten unless
// it is a blank (`unwritten_corner`).
void ExpectShows(const TestTerminal& t, const Screen& screen, int columns, int rows,
                 const std::vector<bool>* owned = nullptr, bool cleared = true,
                 bool unwritten_corner = false) {
  for (int r = 1; r <= std::min(rows, kRows); ++r) {
    const int screen_row = rows == 24 && r == 24 ? kRows : r;
    for (int c = 1; c <= std::min(columns, kColumns); ++c) {
      const Cell cell = screen[(screen_row - 1) * kColumns + c - 1];
      const TestTerminal::Glyph& g = t.At(c, r);
      const std::string where = "at column " + std::to_string(c) + ", row " + std::to_string(r);
      if (owned && !(*owned)[(screen_row - 1) * kColumns + c - 1]) {
        ASSERT_EQ(g.text, "?") << where;
        continue;
      }
      if (unwritten_corner && r == rows && c == columns && !IsBlank(cell.character)) continue;
      const bool normal = !cleared && cell.attribute == kNormalAttribute;
      ASSERT_EQ(g.text, IsBlank(cell.character) ? " " : console::Cp437ToUtf8(cell.character)) << where;
      ASSERT_EQ(g.background, normal ? kDefaultBackground
                                     : kBackgroundCode[(cell.attribute >> 4) & 7])
          << where;
      if (!IsBlank(cell.character)) {
        ASSERT_EQ(g.foreground, normal ? kDefaultForeground
                                       : kForegroundCode[cell.attribute & 15])
            << where;
      }
    }
  }
}

// A writer on an 80 x 25 terminal that has been cleared and has shown its
// first frame, as the program runs most of the time.
struct Cleared {
  Screen screen = BlankScreen();
  FrameWriter writer{screen, kColumns, kRows};
  Cleared() {
    writer.Clear();
    writer.Render(screen, kHidden);
  }
};

struct Change {
  int column, row;
  std::string text;
  uint8_t attribute;
};

TEST(FrameWriterTest, WritesOnlyChangedCellsTheShortestWay) {
  struct Case {
    const char* name;
    std::vector<Change> changes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"one run", {{10, 5, "ABC", 0x07}}, "\x1b[5;10H\x1b[37mABC"},
      {"column 1", {{1, 7, "A", 0x07}}, "\x1b[7H\x1b[37mA"},
      {"a colour", {{10, 5, "X", 0x1E}}, "\x1b[5;10H\x1b[93;44mX"},
      {"gap of one bridged", {{10, 5, "A", 0x07}, {12, 5, "B", 0x07}}, "\x1b[5;10H\x1b[37mA B"},
      {"gap of two bridged", {{10, 5, "A", 0x07}, {13, 5, "B", 0x07}}, "\x1b[5;10H\x1b[37mA  B"},
      {"gap of five moved", {{10, 5, "A", 0x07}, {16, 5, "B", 0x07}}, "\x1b[5;10H\x1b[37mA\x1b[5CB"},
      {"a coloured gap costs more than a move",
       {{10, 5, "A", 0x1E}, {12, 5, "B", 0x1E}},
       "\x1b[5;10H\x1b[93;44mA\x1b[CB"},
      {"next row", {{10, 5, "A", 0x07}, {1, 6, "B", 0x07}}, "\x1b[5;10H\x1b[37mA\n\rB"},
      {"next row, a little left", {{70, 5, "A", 0x07}, {68, 6, "B", 0x07}},
       "\x1b[5;70H\x1b[37mA\n\b\b\bB"},
      {"next row, far left", {{74, 5, "A", 0x07}, {5, 6, "B", 0x07}}, "\x1b[5;74H\x1b[37mA\n\x1b[5GB"},
      {"rows further down", {{70, 5, "A", 0x07}, {70, 15, "B", 0x07}},
       "\x1b[5;70H\x1b[37mA\x1b[10B\bB"},
      {"after the last column", {{80, 5, "A", 0x07}, {2, 6, "B", 0x07}},
       "\x1b[5;80H\x1b[37mA\n\r\x1b[CB"},
      {"after the last column, far away", {{80, 5, "A", 0x07}, {40, 9, "B", 0x07}},
       "\x1b[5;80H\x1b[37mA\x1b[9;40HB"},
      {"a blank keeps the foreground", {{10, 5, "A", 0x1E}, {11, 5, " ", 0x4F}},
       "\x1b[5;10H\x1b[93;44mA\x1b[41m "},
      {"a blank's change sets the next glyph's foreground", {{10, 5, "  A", 0x4E}},
       "\x1b[5;10H\x1b[93;41m  A"},
      {"but not across a background", {{10, 5, " ", 0x4E}, {11, 5, "A", 0x1E}},
       "\x1b[5;10H\x1b[41m \x1b[93;44mA"},
      {"foreground only", {{10, 5, "a", 0x1E}, {11, 5, "b", 0x1F}},
       "\x1b[5;10H\x1b[93;44ma\x1b[97mb"},
      {"back to normal is grey on black", {{10, 5, "a", 0x1F}, {11, 5, "b", 0x07}},
       "\x1b[5;10H\x1b[97;44ma\x1b[37;40mb"},
      {"black on grey", {{10, 5, "a", 0x07}, {11, 5, "b", 0x70}}, "\x1b[5;10H\x1b[37ma\x1b[30;47mb"},
      {"black is not the default", {{10, 5, "a", 0x1F}, {11, 5, "b", 0x0F}},
       "\x1b[5;10H\x1b[97;44ma\x1b[40mb"},
      {"the blink bit is no colour", {{10, 5, "a", 0x1E}, {11, 5, "b", 0x9E}},
       "\x1b[5;10H\x1b[93;44mab"},
  };
  for (const Case& c : cases) {
    Cleared t;
    for (const Change& ch : c.changes) Put(t.screen, ch.column, ch.row, ch.text, ch.attribute);
    EXPECT_EQ(Printable(t.writer.Render(t.screen, kHidden)), Printable(c.expected)) << c.name;
  }
}

// Moving the edit cursor from one bar to the next recolours two columns of
// cells: written down each column, one colour change each, not two a row.
TEST(FrameWriterTest, BarsThatChangeColourAreWrittenDownTheirColumns) {
  Cleared t;
  const uint8_t red = 0x04, blue = 0x09;
  auto bars = [&](uint8_t left, uint8_t right) {
    for (int row = 8; row <= 21; ++row) {
      Put(t.screen, 5, row, "\xDB\xDB", left);
      if (row >= 10) Put(t.screen, 8, row, "\xDB\xDB", right);
    }
  };
  bars(blue, red);
  t.writer.Render(t.screen, kHidden);
  bars(red, blue);
  const std::string bytes = t.writer.Render(t.screen, kHidden);
  int colour_changes = 0;
  for (size_t i = bytes.find("\x1b["); i != std::string::npos; i = bytes.find("\x1b[", i + 1))
    if (bytes.find_first_not_of("0123456789;", i + 2) == bytes.find('m', i + 2)) ++colour_changes;
  EXPECT_LE(colour_changes, 2) << Printable(bytes);
}

TEST(FrameWriterTest, ChangesThatDoNotShowWriteNothing) {
  struct Case {
    const char* name;
    Cell before, after;
    bool shows;
  };
  const std::vector<Case> cases = {
      {"blank, foreground only", {' ', 0x1E}, {' ', 0x1F}, false},
      {"NUL and 0xFF are blanks", {' ', 0x17}, {0x00, 0x1E}, false},
      {"0xFF", {0x00, 0x4F}, {0xFF, 0x40}, false},
      {"blank, background", {' ', 0x1E}, {' ', 0x4E}, true},
      {"a normal blank is a black one", {' ', 0x07}, {' ', 0x00}, false},
      {"a normal letter is grey on black", {'A', 0x07}, {'A', 0x00}, true},
      {"letter, foreground", {'A', 0x1E}, {'A', 0x1F}, true},
      {"the same letter", {'A', 0x1E}, {'A', 0x1E}, false},
  };
  for (const Case& c : cases) {
    Cleared t;
    t.screen[0] = c.before;
    t.writer.Render(t.screen, kHidden);
    t.screen[0] = c.after;
    EXPECT_EQ(t.writer.Render(t.screen, kHidden).empty(), !c.shows) << c.name;
  }
}

// Every code page 437 code reaches the terminal as a printable character in
// the right colour (the test terminal fails on any control byte).
TEST(FrameWriterTest, EveryCodeAndColourIsPrintable) {
  Screen screen = BlankScreen();
  for (int code = 0; code < 256; ++code) {
    screen[code] = Cell{static_cast<uint8_t>(code), kNormalAttribute};
    screen[256 + code] = Cell{static_cast<uint8_t>(code), static_cast<uint8_t>(code)};
  }
  FrameWriter writer(BlankScreen(), kColumns, kRows);
  writer.Clear();
  TestTerminal terminal(kColumns, kRows);
  terminal.Feed(writer.Render(screen, kHidden));
  ExpectShows(terminal, screen, kColumns, kRows);
}

// The clear erases in the default colours (an erase in a colour is not the
// same on every terminal), then every cell is painted: the PC screen is
// black, whatever the terminal's own background.
TEST(FrameWriterTest, ClearEmptiesTheTerminalAndPaintsItBlack) {
  Cleared t;
  Put(t.screen, 1, 1, "X", 0x4F);
  t.writer.Render(t.screen, kHidden);
  t.screen = BlankScreen();
  Put(t.screen, 2, 1, "Y", 0x07);
  t.writer.Clear();
  const std::string bytes = t.writer.Render(t.screen, kHidden);
  EXPECT_EQ(Printable(bytes.substr(0, 23)), Printable("\x1b[m\x1b[H\x1b[2J\x1b[37;40m Y   "));
  TestTerminal terminal(kColumns, kRows);
  terminal.Feed(bytes);
  ExpectShows(terminal, t.screen, kColumns, kRows);
  EXPECT_EQ(terminal.At(80, 25).background, kBlack);
  EXPECT_EQ(terminal.At(2, 1).foreground, kGrey);
}

// The run's end gives the terminal its own colours back: a screen left
// cleared is cleared in them, anything else stays as the run left it.
TEST(FrameWriterTest, FinishGivesTheTerminalItsColoursBack) {
  {
    Cleared t;
    Put(t.screen, 1, 1, "graph", 0x1E);
    t.writer.Render(t.screen, kHidden);
    t.screen = BlankScreen();
    const Cursor home{1, 1, CursorShape::kUnderline, false};
    EXPECT_EQ(Printable(t.writer.Finish(t.screen, home)),
              Printable("\x1b[m\x1b[H\x1b[2J\x1b[?25h"));
    EXPECT_TRUE(t.writer.PenIsDefault());
  }
  {
    Cleared t;
    Put(t.screen, 1, 10, "^C", 0x07);
    const std::string bytes = t.writer.Finish(t.screen, Cursor{1, 11, CursorShape::kUnderline});
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos) << Printable(bytes);
    EXPECT_NE(bytes.find("\x1b[37m^C"), std::string::npos) << Printable(bytes);
    EXPECT_EQ(Printable(bytes.substr(bytes.size() - 9)), Printable("\x1b[?25h\x1b[m"));
    EXPECT_TRUE(t.writer.PenIsDefault());
  }
  {
    // Before the program ever cleared, the terminal's text stays.
    Screen screen = BlankScreen();
    FrameWriter writer(screen, kColumns, kRows);
    EXPECT_EQ(Printable(writer.Finish(screen, Cursor{1, 1, CursorShape::kUnderline, true})),
              Printable("\x1b" "8\x1b[?25h\x1b[m"));
  }
}

// A change of most of the screen costs no more than clearing the terminal
// and painting the new screen; a small change is never sent so.
TEST(FrameWriterTest, MostOfTheScreenChangedCostsNoMoreThanARepaint) {
  std::mt19937 random(7);
  auto busy = [&](int colours) {
    Screen s = BlankScreen();
    for (int i = 0; i < kCells; ++i)
      if (random() % 4)
        s[i] = Cell{static_cast<uint8_t>('a' + random() % 26),
                    static_cast<uint8_t>(random() % colours)};
    return s;
  };
  Screen calm = BlankScreen();
  Put(calm, 30, 12, "Goodbye", 0x1E);
  const std::vector<std::pair<Screen, Screen>> steps = {
      {busy(256), calm}, {calm, busy(256)}, {busy(3), busy(256)}, {busy(256), busy(2)}};
  for (size_t n = 0; n < steps.size(); ++n) {
    FrameWriter writer(BlankScreen(), kColumns, kRows);
    TestTerminal terminal(kColumns, kRows);
    writer.Clear();
    terminal.Feed(writer.Render(steps[n].first, kHidden));
    FrameWriter repaint = writer;
    repaint.Clear();
    const std::string cleared = repaint.Render(steps[n].second, kHidden);
    const std::string bytes = writer.Render(steps[n].second, kHidden);
    EXPECT_LE(bytes.size(), cleared.size()) << "step " << n;
    terminal.Feed(bytes);
    ExpectShows(terminal, steps[n].second, kColumns, kRows);
  }
  Cleared t;
  Screen screen = busy(256);
  t.writer.Render(screen, kHidden);
  Put(screen, 1, 1, "small", 0x4F);
  EXPECT_EQ(Printable(t.writer.Render(screen, kHidden)), Printable("\x1b[H\x1b[97;41msmall"));
}

// Before the program's first clear, what the terminal showed stays wherever
// the program has not drawn, and the cursor goes back to where it stood.
TEST(FrameWriterTest, BeforeTheFirstClearOnlyDrawnCellsAreWritten) {
  Screen screen = BlankScreen();
  FrameWriter writer(screen, kColumns, kRows);
  TestTerminal terminal(kColumns, kRows);
  terminal.SetSaved(5, 20);
  std::vector<bool> owned(kCells, false);
  for (int row = 8; row <= 12; ++row) {
    Put(screen, 20, row, std::string(30, row == 10 ? 'M' : ' '), 0x4F);
    for (int c = 20; c < 50; ++c) owned[(row - 1) * kColumns + c - 1] = true;
  }
  // Not even a blank between two drawn cells may be written.
  Put(screen, 10, 3, "A", 0x07);
  Put(screen, 12, 3, "B", 0x07);
  owned[2 * kColumns + 9] = owned[2 * kColumns + 11] = true;
  const Cursor start{1, 1, CursorShape::kUnderline, true};
  const std::string bytes = writer.Render(screen, start);
  EXPECT_EQ(Printable(bytes.substr(bytes.size() - 8)), Printable("\x1b" "8\x1b[?25h"));
  terminal.Feed(bytes);
  // Text in the normal colours is the terminal's own text there.
  ExpectShows(terminal, screen, kColumns, kRows, &owned, /*cleared=*/false);
  EXPECT_EQ(terminal.row(), 20);
  EXPECT_EQ(terminal.column(), 5);

  // A resize may lose everything: the drawn cells come back, no others.
  terminal.Scramble();
  writer.Resize(kColumns, kRows);
  terminal.Feed(writer.Render(screen, start));
  ExpectShows(terminal, screen, kColumns, kRows, &owned, /*cleared=*/false);
}

// Glyphs written into the two cells the writer names, just before its
// next frame, leave no mark: the frame draws both (on the terminal's rows).
TEST(FrameWriterTest, TwoCellsDrawnNextHideATrial) {
  struct Case {
    std::string name;
    int columns, rows;
    bool clear;
    std::vector<Change> changes;
    std::optional<TerminalCell> place;
  };
  const std::vector<Change> window = {{20, 8, std::string(30, ' '), 0x4F},
                                      {20, 9, std::string(30, 'M'), 0x4F}};
  // Two drawn cells apart, and two changed cells that look as before.
  const std::vector<Change> apart = {{10, 3, "A", 0x07}, {12, 3, "B", 0x07},
                                     {1, 2, std::string(2, '\0'), 0x07}};
  std::vector<Change> both = apart;
  both.insert(both.end(), window.begin(), window.end());
  const std::vector<Case> cases = {
      {"window over what the terminal showed", kColumns, kRows, false, both, TerminalCell{8, 20}},
      {"no two drawn side by side", kColumns, kRows, false, apart, std::nullopt},
      {"a clear overwrites every cell", kColumns, kRows, true, apart, TerminalCell{1, 1}},
      {"a column beyond them", 22, kRows, false, window, TerminalCell{8, 20}},
      {"no column beyond them", 21, kRows, false, window, std::nullopt},
      {"key line on row 24", kColumns, 24, false, {{3, 25, "F1", 0x70}}, TerminalCell{24, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen = BlankScreen();
    FrameWriter writer(screen, c.columns, c.rows);
    if (c.clear) writer.Clear();
    std::vector<bool> owned(kCells, c.clear);
    for (const Change& change : c.changes) {
      Put(screen, change.column, change.row, change.text, change.attribute);
      for (size_t k = 0; k < change.text.size(); ++k)
        owned[(change.row - 1) * kColumns + change.column - 1 + static_cast<int>(k)] = true;
    }
    owned[kColumns + 0] = owned[kColumns + 1] = c.clear;  // they look as before
    const std::optional<TerminalCell> place = writer.TwoCellsDrawnNext(screen);
    ASSERT_EQ(place.has_value(), c.place.has_value());
    if (!place) continue;
    EXPECT_EQ(place->row, c.place->row);
    EXPECT_EQ(place->column, c.place->column);
    TestTerminal terminal(c.columns, c.rows);
    terminal.Feed("\x1b[" + std::to_string(place->row) + ";" + std::to_string(place->column) +
                  "H\xe2\x94\x80x");
    EXPECT_LE(terminal.column(), c.columns) << "no column beyond the trial";
    terminal.Feed(writer.Render(screen, kHidden));
    ExpectShows(terminal, screen, c.columns, c.rows, &owned, c.clear);
  }
}

TEST(FrameWriterTest, SmallTerminalIsClippedAndRepaintedWhenLarger) {
  Screen screen = BlankScreen();
  FrameWriter writer(screen, 30, 8);
  writer.Clear();
  TestTerminal small(30, 8);
  for (int row = 1; row <= kRows; ++row)
    Put(screen, 1, row, std::string(kColumns, 'a' + row % 26), 0x1F);
  small.Feed(writer.Render(screen, Cursor{70, 20, CursorShape::kUnderline, false}));
  ExpectShows(small, screen, 30, 8);
  EXPECT_EQ(small.row(), 8);  // the cursor as near as the terminal allows
  EXPECT_EQ(small.column(), 30);

  TestTerminal large(100, 30);
  writer.Resize(100, 30);
  large.Feed(writer.Render(screen, kHidden));
  ExpectShows(large, screen, 100, 30);
}

TEST(FrameWriterTest, CursorVisibilityIsSentOnlyWhenItChanges) {
  Cleared t;
  const Cursor shown{10, 5, CursorShape::kUnderline, false};
  EXPECT_EQ(Printable(t.writer.Render(t.screen, shown)), Printable("\x1b[5;10H\x1b[?25h"));
  EXPECT_EQ(t.writer.Render(t.screen, shown), "");
  EXPECT_EQ(Printable(t.writer.Render(t.screen, kHidden)), Printable("\x1b[?25l"));
  EXPECT_EQ(t.writer.Render(t.screen, kHidden), "");
  // A hidden cursor is placed only when asked.
  EXPECT_EQ(Printable(t.writer.Render(t.screen, kHidden, true)), Printable("\x1b[H"));
  const Cursor at_start{1, 1, CursorShape::kUnderline, true};
  EXPECT_EQ(Printable(t.writer.Render(t.screen, at_start)), Printable("\x1b" "8\x1b[?25h"));
  EXPECT_EQ(t.writer.Render(t.screen, at_start), "");
}

// On exactly 24 rows the key line stands on row 24 in place of row 24 of
// the screen; a resize to 25 rows and back redraws each layout, and every
// other height shows the rows as they are.
TEST(FrameWriterTest, KeyLineTakesRowTwentyFourOnATwentyFourRowTerminal) {
  Screen screen = BlankScreen();
  for (int row = 1; row <= kRows; ++row)
    Put(screen, 1, row, "row " + std::to_string(row) + std::string(70, 'a' + row), 0x1E);
  Put(screen, 1, 25, " F1 Help", 0x70);
  FrameWriter writer(screen, kColumns, 24);
  writer.Clear();
  TestTerminal terminal(kColumns, 24);
  terminal.Feed(writer.Render(screen, Cursor{3, 25, CursorShape::kUnderline, false}));
  EXPECT_EQ(terminal.At(2, 24).text, "F");
  EXPECT_EQ(terminal.At(2, 24).background, 47);
  EXPECT_EQ(terminal.At(7, 23).text, std::string(1, 'a' + 23));
  EXPECT_EQ(terminal.row(), 24) << "the cursor on the key line";
  EXPECT_EQ(terminal.column(), 3);

  // A change to the key line is drawn on row 24; one to the hidden row
  // sends nothing.
  Put(screen, 2, 25, "X", 0x70);
  terminal.Feed(writer.Render(screen, kHidden));
  EXPECT_EQ(terminal.At(2, 24).text, "X");
  Put(screen, 1, 24, "hidden", 0x1E);
  EXPECT_EQ(writer.Render(screen, kHidden), "");

  const int heights[] = {25, 24, 23, 30, 24};
  for (int rows : heights) {
    terminal.Resize(kColumns, rows);
    writer.Resize(kColumns, rows);
    terminal.Feed(writer.Render(screen, kHidden));
    ASSERT_NO_FATAL_FAILURE(ExpectShows(terminal, screen, kColumns, rows)) << rows << " rows";
    if (rows >= 25) {
      EXPECT_EQ(terminal.At(1, 24).text, "h") << rows << " rows";
    }
  }
}

// Random frames on random terminal sizes: the terminal must always show the
// screen, the cursor must stand where the console's is, and a frame that did
// not change must cost nothing.
TEST(FrameWriterTest, CursorShapeIsSetOnceWhenShapesAreOn) {
  const Cursor shown{10, 5, CursorShape::kUnderline, false};
  Cleared plain;
  plain.writer.Render(plain.screen, shown);
  EXPECT_FALSE(plain.writer.ShapeChanged()) << "shapes are off by default";

  Cleared t;
  t.writer.SetCursorShapes(true);
  EXPECT_EQ(Printable(t.writer.Render(t.screen, kHidden)), Printable(""));
  EXPECT_FALSE(t.writer.ShapeChanged()) << "a hidden cursor needs no shape";
  EXPECT_EQ(Printable(t.writer.Render(t.screen, shown)), Printable("\x1b[5;10H\x1b[3 q\x1b[?25h"));
  EXPECT_TRUE(t.writer.ShapeChanged());
  t.writer.Render(t.screen, kHidden);
  EXPECT_EQ(Printable(t.writer.Render(t.screen, shown)), Printable("\x1b[?25h")) << "sent once";
}

// The shortcuts of a terminal's description, each where it is named and
// shorter than the glyphs, and never where it is not.
TEST(FrameWriterTest, ShortcutsOnlyWhereTheTerminalHasThem) {
  const Capabilities none, bce{true, false, RepeatGlyphs::kNone},
      ech{false, true, RepeatGlyphs::kNone}, bce_ech{true, true, RepeatGlyphs::kNone},
      rep{false, false, RepeatGlyphs::kAscii}, rep_any{false, false, RepeatGlyphs::kAny};
  struct Case {
    const char* name;
    Capabilities caps;
    std::string row;  // row 5 from column 10, in white on blue
    const char* expected;  // in the bytes, or null: none of ESC [ .. b, X, K
  };
  const std::string line(60, '\xCD'), dots(60, '.'), gap = "A" + std::string(40, ' ') + "B";
  const Case cases[] = {
      {"REP repeats an ASCII glyph", rep, dots, "\x1b[59b"},
      {"no REP: every glyph", none, dots, nullptr},
      // Some terminals that claim REP repeat nothing beyond ASCII.
      {"no REP of a frame line", rep, line, nullptr},
      {"REP of a frame line where any glyph repeats", rep_any, line, "\xE2\x95\x90\x1b[59b"},
      {"REP of a block where any glyph repeats", rep_any, std::string(30, '\xDB'),
       "\xE2\x96\x88\x1b[29b"},
      {"ECH erases blanks and moves past them", bce_ech, gap, "\x1b[40X\x1b[40C"},
      {"no ECH in a colour without bce", ech, gap, nullptr},
      {"EL erases to the end of the row", bce, std::string(71, ' '), "\x1b[K"},
      {"no erase in a colour without bce", none, std::string(71, ' '), nullptr},
  };
  for (const Case& c : cases) {
    Screen screen = BlankScreen();
    FrameWriter writer(screen, kColumns, kRows);
    writer.SetCapabilities(c.caps);
    TestTerminal terminal(kColumns, kRows, c.caps);
    writer.Clear();
    terminal.Feed(writer.Render(screen, kHidden));
    Put(screen, 10, 5, c.row, 0x1F);
    const std::string bytes = writer.Render(screen, kHidden);
    terminal.Feed(bytes);
    ExpectShows(terminal, screen, kColumns, kRows);
    if (c.expected) {
      EXPECT_NE(bytes.find(c.expected), std::string::npos) << c.name << ": " << Printable(bytes);
    } else {
      for (const char* shortcut : {"b", "X", "K"})
        EXPECT_EQ(bytes.find(shortcut), std::string::npos) << c.name << ": " << Printable(bytes);
    }
  }
}

// An erase of blanks may run on over the glyphs after it (drawn over it
// next) to the blanks that end the change, which then need nothing more;
// never past the change's end, and only where it costs no more.
TEST(FrameWriterTest, AnEraseRunsOnOverTheBlanksThatEndAChange) {
  const Capabilities bce_ech{true, true, RepeatGlyphs::kNone};
  const struct {
    const char* name;
    std::string row;       // from column 10 in white on blue, then an unchanged "Z"
    const char* expected;  // in the bytes
    bool ends_with_glyph;  // nothing written after the last glyph
  } cases[] = {
      {"five blanks at the end", std::string(20, ' ') + "AB" + std::string(5, ' '),
       "\x1b[27X\x1b[20C", true},
      {"one blank at the end, as long an erase", std::string(20, ' ') + "AB ",
       "\x1b[23X\x1b[20C", true},
      {"a digit more than the blank at the end", std::string(9, ' ') + "A ",
       "\x1b[9X\x1b[9C", false},
  };
  for (const auto& c : cases) {
    Screen screen = BlankScreen();
    FrameWriter writer(screen, kColumns, kRows);
    writer.SetCapabilities(bce_ech);
    TestTerminal terminal(kColumns, kRows, bce_ech);
    writer.Clear();
    const int z = 10 + static_cast<int>(c.row.size());
    Put(screen, z, 5, "Z", 0x1F);
    terminal.Feed(writer.Render(screen, kHidden));
    Put(screen, 10, 5, c.row, 0x1F);
    const std::string bytes = writer.Render(screen, kHidden);
    terminal.Feed(bytes);
    ExpectShows(terminal, screen, kColumns, kRows);
    EXPECT_NE(bytes.find(c.expected), std::string::npos) << c.name << ": " << Printable(bytes);
    EXPECT_EQ(bytes.back() != ' ', c.ends_with_glyph) << c.name << ": " << Printable(bytes);
  }
}

// With background-colour erase the clear leaves the screen black at once;
// a terminal larger than the PC's screen is cleared in its own colours, as
// without it.
TEST(FrameWriterTest, ClearInBlackWhereTheTerminalErasesInColour) {
  struct Case {
    int columns, rows;
    Capabilities caps;
    size_t at_most;
  };
  const Capabilities bce{true, false, RepeatGlyphs::kNone};
  const Case cases[] = {{kColumns, kRows, bce, 30},
                        {100, 30, bce, 5000},
                        {kColumns, kRows, {}, 5000}};
  for (const Case& c : cases) {
    Screen screen = BlankScreen();
    Put(screen, 1, 1, "X", 0x07);
    FrameWriter writer(screen, c.columns, c.rows);
    writer.SetCapabilities(c.caps);
    TestTerminal terminal(c.columns, c.rows, c.caps);
    writer.Clear();
    const std::string bytes = writer.Render(screen, kHidden);
    terminal.Feed(bytes);
    ExpectShows(terminal, screen, c.columns, c.rows);
    EXPECT_LE(bytes.size(), c.at_most) << c.columns << " x " << c.rows;
    EXPECT_GT(bytes.size(), c.at_most == 30 ? 0 : 1000) << c.columns << " x " << c.rows;
    // Outside the PC's screen: the terminal's own background.
    if (c.columns > kColumns) {
      EXPECT_EQ(terminal.At(90, 28).background, kDefaultBackground);
    }
  }
}

// Each set of capabilities a terminal may have: the bytes show the screen,
// and use only what the terminal has.
class RandomFramesTest : public testing::TestWithParam<Capabilities> {};

INSTANTIATE_TEST_SUITE_P(Capabilities, RandomFramesTest,
                         testing::Values(Capabilities{},
                                         Capabilities{true, false, RepeatGlyphs::kNone},
                                         Capabilities{true, true, RepeatGlyphs::kNone},
                                         Capabilities{false, true, RepeatGlyphs::kAscii},
                                         Capabilities{true, true, RepeatGlyphs::kAscii},
                                         Capabilities{false, false, RepeatGlyphs::kAny},
                                         Capabilities{true, true, RepeatGlyphs::kAny},
                                         Capabilities{true, false, RepeatGlyphs::kNone, true}),
                         [](const testing::TestParamInfo<Capabilities>& info) {
                           // "Plain", or the capabilities held: "BceEchRep"
                           // ("RepAny": REP of any glyph).
                           const Capabilities& c = info.param;
                           const char* repeat = c.repeat == RepeatGlyphs::kAny     ? "RepAny"
                                                : c.repeat == RepeatGlyphs::kAscii ? "Rep"
                                                                                   : "";
                           std::string name = std::string(c.background_erase ? "Bce" : "") +
                                              (c.erase_characters ? "Ech" : "") + repeat +
                                              (c.wraps_at_once ? "WrapsAtOnce" : "");
                           return name.empty() ? std::string("Plain") : name;
                         });

TEST_P(RandomFramesTest, AlwaysShowTheScreen) {
  const Capabilities caps = GetParam();
  const uint8_t characters[] = {' ', 0x00, 0xFF, 'A', 'b', 'Z', 0xDB, 0xB0, 0xC4, 0x01, 0x7F};
  const uint8_t attributes[] = {0x07, 0x1F, 0x1E, 0x4F, 0x70, 0x00, 0x17, 0x0F, 0x9E, 0x47};
  std::mt19937 random(3);
  auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };

  Screen screen = BlankScreen();
  int columns = kColumns, rows = kRows;
  FrameWriter writer(screen, columns, rows);
  writer.SetCapabilities(caps);
  TestTerminal terminal(columns, rows, caps);
  writer.Clear();
  Cursor cursor = kHidden;
  for (int round = 0; round < 400; ++round) {
    const int what = random() % 20;
    if (what == 0) {
      screen = BlankScreen();
      writer.Clear();
    } else if (what == 1) {
      columns = 20 + random() % 80, rows = 5 + random() % 25;
      terminal.Resize(columns, rows);
      writer.Resize(columns, rows);
    } else if (what == 2) {
      const int column = 1 + random() % kColumns, row = 1 + random() % kRows;
      cursor = Cursor{column, row, random() % 2 ? CursorShape::kUnderline : CursorShape::kHidden,
                      false};
    } else if (what < 5) {  // a row of one look, as a window's frame
      const int row = 1 + random() % kRows, left = 1 + random() % 40;
      const Cell cell{pick(characters), pick(attributes)};
      for (int c = left; c <= left + static_cast<int>(random() % 41); ++c)
        screen[(row - 1) * kColumns + c - 1] = cell;
    } else if (what < 8) {  // a window
      const int left = 1 + random() % 70, top = 1 + random() % 20;
      const int width = 1 + random() % (kColumns - left + 1), height = 1 + random() % 6;
      const uint8_t attribute = pick(attributes);
      for (int r = top; r < top + height && r <= kRows; ++r)
        for (int c = left; c < left + width; ++c)
          screen[(r - 1) * kColumns + c - 1] = Cell{pick(characters), attribute};
    } else {  // scattered cells, as a bar graph changes
      for (int n = 1 + random() % 30; n > 0; --n)
        screen[random() % kCells] = Cell{pick(characters), pick(attributes)};
    }
    const std::string bytes = writer.Render(screen, cursor);
    terminal.Feed(bytes);
    ASSERT_NO_FATAL_FAILURE(
        ExpectShows(terminal, screen, columns, rows, nullptr, true, caps.wraps_at_once))
        << "round " << round << ": " << Printable(bytes);
    if (cursor.shape == CursorShape::kUnderline) {
      EXPECT_TRUE(terminal.visible());
      EXPECT_EQ(terminal.row(), std::min(ScreenRowShown(cursor.row, rows), std::min(rows, kRows)));
      EXPECT_EQ(terminal.column(), std::min(cursor.column, std::min(columns, kColumns)));
    } else {
      EXPECT_FALSE(terminal.visible());
    }
    EXPECT_EQ(writer.Render(screen, cursor), "") << "round " << round;
  }
}

}  // namespace
}  // namespace terminal

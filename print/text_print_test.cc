// The printed forms of a screen: text, ANSI and the code page 437 bulletin.
#include "print/text_print.h"

#include <gtest/gtest.h>

#include <string>

#include "terminal/charset.h"
#include "testing/test_screens.h"

namespace print {

using console::BlankScreen;
using console::kHidden;
using console::Put;

using console::Attribute;
using console::Cell;
using console::Screen;
using console::kCells;
using console::kNormalAttribute;
using terminal::Charset;
using terminal::CharsetName;
using terminal::kCharsets;
namespace {

// The rows of a print, split at `end` (each row must end with it).
std::vector<std::string> Rows(const std::string& print, const std::string& end) {
  std::vector<std::string> rows;
  size_t from = 0;
  while (from < print.size()) {
    const size_t at = print.find(end, from);
    if (at == std::string::npos) {
      ADD_FAILURE() << "the print does not end with a line end";
      break;
    }
    rows.push_back(print.substr(from, at - from));
    from = at + end.size();
  }
  return rows;
}

// A small screen with what matters in a print: colours, code page 437
// glyphs, the blanks 0x00 and 0xFF, a control code, and a row whose trailing
// blanks have a background.
Screen Sample() {
  Screen s = BlankScreen();
  Put(s, 1, 1, "Ab", Attribute(14, 1));        // bright yellow on blue
  Put(s, 4, 1, "\xDB\xB3", Attribute(10, 0));  // bright green block, line
  Put(s, 3, 2, std::string("x\0y\xFFz", 5), kNormalAttribute);
  Put(s, 1, 3, "\x03\x7F", Attribute(4, 0));   // heart, house in red
  Put(s, 1, 25, " F1 ", Attribute(0, 7));
  Put(s, 5, 25, std::string(76, ' '), Attribute(0, 7));
  return s;
}

TEST(PrintScreenTest, TextIsTheRowsInUtf8WithoutTrailingBlanks) {
  const std::vector<std::string> rows = Rows(PrintScreen(Sample(), TextForm::kText), "\n");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "Ab \u2588\u2502");
  EXPECT_EQ(rows[1], "  x y z");
  EXPECT_EQ(rows[2], "\u2665\u2302");
  for (int r = 3; r < 24; ++r) EXPECT_EQ(rows[r], "") << "row " << r + 1;
  EXPECT_EQ(rows[24], " F1");
}

TEST(PrintScreenTest, AnsiColoursEveryCellAndResetsAtEachRowEnd) {
  const std::vector<std::string> rows = Rows(PrintScreen(Sample(), TextForm::kAnsi), "\n");
  ASSERT_EQ(rows.size(), 25u);
  // The PC's grey on black is said as such: the screen is black wherever
  // it is shown.
  EXPECT_EQ(rows[0], "\x1b[0;93;44mAb\x1b[40m \x1b[92m\u2588\u2502" + std::string(75, ' ') +
                         "\x1b[0m");
  EXPECT_EQ(rows[1], "\x1b[40m  \x1b[37mx y z" + std::string(73, ' ') + "\x1b[0m");
  EXPECT_EQ(rows[2], "\x1b[31;40m\u2665\u2302" + std::string(78, ' ') + "\x1b[0m");
  EXPECT_EQ(rows[3], "\x1b[40m" + std::string(80, ' ') + "\x1b[0m");
  EXPECT_EQ(rows[24], "\x1b[47m \x1b[30mF1" + std::string(77, ' ') + "\x1b[0m");
}

TEST(PrintScreenTest, AnsIsCodePage437WithBoldForBrightAndCrLf) {
  const std::string print = PrintScreen(Sample(), TextForm::kAns);
  // CR LF between the rows and none after the last, so that a screen of 25
  // rows shows the first row still.
  ASSERT_GE(print.size(), 2u);
  EXPECT_NE(print.substr(print.size() - 2), "\r\n");
  const std::vector<std::string> rows = Rows(print + "\r\n", "\r\n");
  ASSERT_EQ(rows.size(), 25u);
  // Bright is bold on the normal colour; leaving bold takes a reset, since
  // such terminals may not know SGR 22. Black trailing blanks go.
  EXPECT_EQ(rows[0], "\x1b[0;1;33;44mAb\x1b[40m \x1b[32m\xDB\xB3\x1b[0m");
  EXPECT_EQ(rows[1], "\x1b[40m  \x1b[37mx y z\x1b[0m");
  // No control byte reaches the terminal: the heart and the house are the
  // nearest glyphs it can show.
  EXPECT_EQ(rows[2], "\x1b[31;40mv^\x1b[0m");
  EXPECT_EQ(rows[3], "\x1b[0m");
  // Blanks with a background stay.
  EXPECT_EQ(rows[24], "\x1b[47m \x1b[30mF1" + std::string(77, ' ') + "\x1b[0m");
  EXPECT_EQ(print.substr(print.size() - 4), "\x1b[0m");
}

TEST(PrintScreenTest, TextAndAnsiAreInTheCharsetAsked) {
  const struct {
    TextForm format;
    Charset charset;
    std::string row1, row3;
  } cases[] = {
      {TextForm::kText, Charset::kAscii, "Ab #|", "v^"},
      {TextForm::kText, Charset::kCp437, "Ab \xDB\xB3", "v^"},
      // The line-drawing set is left at each row's end. With no colour a
      // full block is the checkerboard.
      {TextForm::kText, Charset::kVt100, "Ab \x1b(0ax\x1b(B", "v^"},
      // A block is a "#" on its colour: solid where colours show.
      {TextForm::kAnsi, Charset::kAscii,
       "\x1b[0;93;44mAb\x1b[40m \x1b[92;102m#\x1b[40m|" + std::string(75, ' ') + "\x1b[0m",
       "\x1b[31;40mv^" + std::string(78, ' ') + "\x1b[0m"},
      {TextForm::kAnsi, Charset::kVt100,
       "\x1b[0;93;44mAb\x1b[40m \x1b[102m \x1b[92;40m\x1b(0x" + std::string(75, ' ') +
           "\x1b(B\x1b[0m",
       "\x1b[31;40mv^" + std::string(78, ' ') + "\x1b[0m"},
  };
  for (const auto& c : cases) {
    const std::string print = PrintScreen(Sample(), c.format, c.charset);
    const std::vector<std::string> rows = Rows(print, "\n");
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], c.row1) << CharsetName(c.charset);
    EXPECT_EQ(rows[2], c.row3) << CharsetName(c.charset);
    if (c.charset == Charset::kAscii) {
      for (const char ch : print) ASSERT_LT(static_cast<unsigned char>(ch), 0x80);
    }
  }
  // The bulletin is code page 437 whatever is asked.
  EXPECT_EQ(PrintScreen(Sample(), TextForm::kAns, Charset::kAscii),
            PrintScreen(Sample(), TextForm::kAns));
}

// A graph's rows in a print without colour: the axis line, blanks, then a
// bar of full blocks last on the row (a shadow of light shade beside it).
// In every charset the bar shows, and no row ends in blanks, also not
// inside the VT100 line-drawing set.
TEST(PrintScreenTest, TextDrawsBarsAndEndsRowsAtTheirLastGlyph) {
  Screen s = BlankScreen();
  for (int row = 2; row <= 21; ++row) Put(s, 4, row, "\xB3", Attribute(2, 0));
  for (int row = 12; row <= 21; ++row) Put(s, 74, row, "\xDB\xDB", Attribute(12, 0));
  Put(s, 76, 21, "\xB0", Attribute(8, 0));
  const struct {
    Charset charset;
    std::string axis_only, bar, last;
  } cases[] = {
      {Charset::kUtf8, "   \u2502", "   \u2502" + std::string(69, ' ') + "\u2588\u2588",
       "   \u2502" + std::string(69, ' ') + "\u2588\u2588\u2591"},
      {Charset::kCp437, "   \xB3", "   \xB3" + std::string(69, ' ') + "\xDB\xDB",
       "   \xB3" + std::string(69, ' ') + "\xDB\xDB\xB0"},
      {Charset::kAscii, "   |", "   |" + std::string(69, ' ') + "##",
       "   |" + std::string(69, ' ') + "##:"},
      // The checkerboard stands for the block as for the shades.
      {Charset::kVt100, "   \x1b(0x\x1b(B", "   \x1b(0x" + std::string(69, ' ') + "aa\x1b(B",
       "   \x1b(0x" + std::string(69, ' ') + "aaa\x1b(B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CharsetName(c.charset));
    const std::vector<std::string> rows = Rows(PrintScreen(s, TextForm::kText, c.charset), "\n");
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], "");
    for (int r = 1; r <= 10; ++r) EXPECT_EQ(rows[r], c.axis_only) << "row " << r + 1;
    for (int r = 11; r <= 19; ++r) EXPECT_EQ(rows[r], c.bar) << "row " << r + 1;
    EXPECT_EQ(rows[20], c.last);
  }
}

TEST(PrintScreenTest, NoCodeOrColourPrintsAControlByte) {
  Screen s;
  for (int i = 0; i < kCells; ++i)
    s[i] = Cell{static_cast<uint8_t>(i % 256), static_cast<uint8_t>(i / 7 % 256)};
  for (TextForm f : {TextForm::kText, TextForm::kAnsi, TextForm::kAns}) {
    for (Charset charset : kCharsets) {
      SCOPED_TRACE(CharsetName(charset));
      const std::string print = PrintScreen(s, f, charset);
      for (size_t i = 0; i < print.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(print[i]);
        if (c == '\n' || (c == '\r' && f == TextForm::kAns)) continue;
        if (c == 0x1B && print[i + 1] == '(') {
          // Into or out of the line-drawing set, and only in that charset.
          ASSERT_EQ(charset, Charset::kVt100);
          ASSERT_TRUE(print[i + 2] == '0' || print[i + 2] == 'B') << "at " << i;
          i += 2;
          continue;
        }
        if (c == 0x1B) {
          ASSERT_NE(f, TextForm::kText);
          // Only SGR: ESC [ digits and semicolons m.
          ASSERT_EQ(print[i + 1], '[');
          size_t j = i + 2;
          while (isdigit(static_cast<unsigned char>(print[j])) || print[j] == ';') ++j;
          ASSERT_EQ(print[j], 'm') << "at " << i;
          i = j;
          continue;
        }
        ASSERT_GE(c, 0x20) << "format " << static_cast<int>(f) << " at " << i;
        ASSERT_NE(c, 0x7F);
        if (f != TextForm::kAns && (charset == Charset::kAscii || charset == Charset::kVt100)) {
          ASSERT_LT(c, 0x80) << "format " << static_cast<int>(f) << " at " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace print

// The writer in each character set: what bytes a cell becomes, and that no
// control byte or sequence a terminal of that set would print is ever sent.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "terminal/frame_writer.h"
#include "testing/test_screens.h"

namespace terminal {

using console::BlankScreen;
using console::kHidden;
using console::Put;

using console::Cell;
using console::Screen;
using console::kCells;
using console::kColumns;
using console::kRows;
namespace {

// Renders screens through FrameWriter and checks the result in two ways. The table test compares
// the exact bytes of one small change, each case on a fresh Cleared whose opening clear has
// already been consumed. The random test keeps one writer and one CharsetTerminal per charset for
// all its rounds: each Render's bytes go through Feed, in order, and the model's grid is then
// compared with the screen. The last test calls TextBytes directly, with no frame drawn. Printable
// spells control and high bytes out, so "\x1b[5;10H" reads ESC[5;10H in a failure.
std::string Printable(const std::string& bytes) {
  std::string out;
  // The bytes must be unsigned: as a signed char, 0xC4 would be negative and pass for a control
  // byte instead of becoming <196>.
  for (unsigned char c : bytes) {
    if (c == 0x1B) out += "ESC";
    else if (c < 0x20) out += "^" + std::string(1, static_cast<char>(c + 64));
    else if (c >= 0x80) out += "<" + std::to_string(c) + ">";
    else out += static_cast<char>(c);
  }
  return out;
}

// A writer whose terminal has been cleared and painted black.
struct Cleared {
  // Declared before the writer because members are initialised in this order and the writer's
  // constructor reads the screen.
  Screen screen = BlankScreen();
  FrameWriter writer;
  explicit Cleared(Charset charset) : writer(screen, kColumns, kRows, charset) {
    writer.Clear();
    // Uses up the pending clear, so the next Render holds only what a test changes. From here on
    // normal colours are grey on black, not the terminal's own, which is why attribute 0x07 is
    // expected to send 37.
    writer.Render(screen, kHidden);
  }
};

TEST(FrameWriterCharsetTest, WhatACellBecomes) {
  const struct {
    const char* name;
    Charset charset;
    // One code page 437 byte per cell. Where a hex digit follows an escape the literal is split,
    // as in "\xB3" "AB\xB3", since a hex escape swallows every hex digit after it.
    std::string text;
    uint8_t attribute;
    std::string bytes;  // after the move to column 10, row 5
    // Drawn in a second attribute to test a colour change within a row. Leaving bold takes a full
    // reset, which also drops the black background, so 40 is sent again: 0;36;40.
    std::string more = "";  // next to it
    uint8_t more_attribute = 0;
  } cases[] = {
      {"utf8 line", Charset::kUtf8, "\xC4\xB3", 0x02, "\x1b[32m\u2500\u2502"},
      {"utf8 bright", Charset::kUtf8, "A", 0x0E, "\x1b[93mA"},
      {"cp437 bytes as they are", Charset::kCp437, "\xC4\xDB\x82", 0x02, "\x1b[32m\xC4\xDB\x82"},
      {"cp437 bright is bold", Charset::kCp437, "A", 0x0E, "\x1b[1;33mA"},
      {"cp437 leaving bold resets", Charset::kCp437, "A", 0x0E, "\x1b[1;33mA\x1b[0;36;40mb", "b",
       0x03},
      {"cp437 glyphs of control codes", Charset::kCp437, "\x01\x03\x10\x1B\x7F", 0x07,
       "\x1b[37mov><^"},
      {"vt100 lines", Charset::kVt100, "\xDA\xC4\xBF", 0x03, "\x1b[36m\x1b(0lqk\x1b(B"},
      {"vt100 double lines are single", Charset::kVt100, "\xC9\xCD\xBB", 0x03,
       "\x1b[36m\x1b(0lqk\x1b(B"},
      {"vt100 capitals need no switch", Charset::kVt100, "\xB3" "AB\xB3", 0x03,
       "\x1b[36m\x1b(0xABx\x1b(B"},
      {"vt100 small letters do", Charset::kVt100, "\xB3" "a\xB3", 0x03,
       "\x1b[36m\x1b(0x\x1b(Ba\x1b(0x\x1b(B"},
      {"vt100 underscores do", Charset::kVt100, "\xC4__", 0x03, "\x1b[36m\x1b(0q\x1b(B__"},
      // The Linux console's map shows 0 as a block and + , - . as arrows.
      {"vt100 digits but 0 need no switch", Charset::kVt100, "\xB3" "95\xB3", 0x03,
       "\x1b[36m\x1b(0x95x\x1b(B"},
      {"vt100 a 0 does", Charset::kVt100, "\xB3" "90\xB3", 0x03,
       "\x1b[36m\x1b(0x9\x1b(B0\x1b(0x\x1b(B"},
      {"vt100 plus, comma, minus and stop do", Charset::kVt100, "\xC4+,-.\xC4*/", 0x03,
       "\x1b[36m\x1b(0q\x1b(B+,-.\x1b(0q*/\x1b(B"},
      {"vt100 full block is a cell of its colour", Charset::kVt100, "\xDB\xDB", 0x04,
       "\x1b[41m  "},
      {"vt100 bright block", Charset::kVt100, "\xDB", 0x0C, "\x1b[101m "},
      {"vt100 shades are the checkerboard", Charset::kVt100, "\xB0\xB1\xB2", 0x02,
       "\x1b[32m\x1b(0aaa\x1b(B"},
      {"vt100 middle dot is the bullet", Charset::kVt100, "\xFA", 0x07, "\x1b[37m\x1b(0~\x1b(B"},
      {"vt100 letters to ASCII", Charset::kVt100, "\x82\x94\xE1", 0x07, "\x1b[37meoB"},
      {"ascii lines", Charset::kAscii, "\xDA\xC4\xBF\xB3", 0x03, "\x1b[36m+-+|"},
      {"ascii double lines", Charset::kAscii, "\xC9\xCD\xCB\xBA\xBC", 0x03, "\x1b[36m+-+|+"},
      {"ascii full block is a # on its colour", Charset::kAscii, "\xDB\xDB", 0x04,
       "\x1b[31;41m##"},
      {"ascii bright block", Charset::kAscii, "\xDB", 0x0C, "\x1b[91;101m#"},
      {"ascii shades by darkness", Charset::kAscii, "\xB0\xB1\xB2", 0x02, "\x1b[32m:%#"},
      {"ascii letters and glyphs", Charset::kAscii, "\x82\x94\xE1\x01\x7F\x18\xFA", 0x07,
       "\x1b[37meoBo^^."},
  };
  for (const auto& c : cases) {
    // A new writer for each case, so that neither the pen nor the cells shown carry over from the
    // one before.
    Cleared t(c.charset);
    Put(t.screen, 10, 5, c.text, c.attribute);
    Put(t.screen, 10 + static_cast<int>(c.text.size()), 5, c.more, c.more_attribute);
    // The whole output must match, the cursor move included. No hide sequence is expected because
    // Cleared's Render already hid the cursor.
    EXPECT_EQ(Printable(t.writer.Render(t.screen, kHidden)), Printable("\x1b[5;10H" + c.bytes))
        << c.name;
  }
}

// What the strictest line-drawing set (the Linux console's) changes.
bool ChangedByLineDrawing(unsigned char c) {
  // The ranges are _ to ~, then + , - . and last 0. So q (0x71) needs the right set selected,
  // while 9, capitals, * and / look the same in both.
  return (c >= 0x5F && c <= 0x7E) || (c >= 0x2B && c <= 0x2E) || c == 0x30;
}

// A terminal of one charset, as strict as the writer must be: it fails on
// any control byte but CR, LF and BS, on any sequence but those listed, and
// for the VT100 set on any byte above 127 and on a flush that ends in the
// line-drawing set. Each cell keeps what it shows.
class CharsetTerminal {
 public:
  struct Shown {
    // No glyph in the random test's table is a ?, so a cell that was neither erased nor written
    // cannot pass for a drawn one.
    char c = '?';
    bool line = false;  // a glyph of the line-drawing set
    int background = 49;
  };
  explicit CharsetTerminal(Charset charset) : charset_(charset), grid_(kCells) {}

  // One call is one flush. Cursor, background and character set carry over to the next call, so
  // every Render's bytes must be fed, in order.
  void Feed(const std::string& b) {
    for (size_t i = 0; i < b.size();) {
      const unsigned char c = b[i];
      if (c == '\r') column_ = 1, ++i;
      else if (c == '\n') ++row_, ++i;
      else if (c == '\b') --column_, ++i;
      else if (c == 0x1B) i = Escape(b, i);
      else {
        // A fatal assertion only returns from Feed, leaving the rest of the bytes unread; the
        // caller has to check for it.
        ASSERT_GE(c, 0x20) << "control byte " << int(c) << " in " << Printable(b);
        ASSERT_NE(c, 0x7F) << "DEL in " << Printable(b);
        if (charset_ == Charset::kVt100 || charset_ == Charset::kAscii) {
          ASSERT_LT(c, 0x80) << Printable(b);
        }
        size_t length = 1;
        if (charset_ == Charset::kUtf8) length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The model does not wrap. After the last column column_ is one past the edge, and a glyph
        // sent before a move brings it back lands in no cell.
        if (row_ >= 1 && row_ <= kRows && column_ >= 1 && column_ <= kColumns)
          grid_[(row_ - 1) * kColumns + column_ - 1] = {
              static_cast<char>(c), line_drawing_ && ChangedByLineDrawing(c), background_};
        ++column_;
        i += length;
      }
    }
    // Text written past the writer may follow any flush, and its small letters would come out as
    // line glyphs if the set were left switched.
    EXPECT_FALSE(line_drawing_) << "a flush left in the line-drawing set: " << Printable(b);
  }
  // Column first, both 1-based, over a grid stored row by row: with 80 columns, At(10, 5) is index
  // 4 * 80 + 9 = 329.
  const Shown& At(int column, int row) const { return grid_[(row - 1) * kColumns + column - 1]; }

 private:
  // Takes the index of the ESC byte and returns the index just past the sequence. Failures here
  // are non-fatal because gtest's fatal assertions need a function returning void.
  size_t Escape(const std::string& b, size_t i) {
    if (b.compare(i, 3, "\x1b(0") == 0 || b.compare(i, 3, "\x1b(B") == 0) {
      EXPECT_EQ(charset_, Charset::kVt100) << "a charset switch in " << Printable(b);
      line_drawing_ = b[i + 2] == '0';
      return i + 3;
    }
    // Accepted without moving the model's cursor. The literal is split because "\x1b8" would be
    // read as one hex escape.
    if (b.compare(i, 2, "\x1b" "8") == 0) return i + 2;
    EXPECT_EQ(b.compare(i, 2, "\x1b["), 0) << "escape at " << i << " of " << Printable(b);
    size_t j = i + 2;
    const bool is_private = b[j] == '?';
    if (is_private) ++j;
    // Starts with one 0 so that a sequence without numbers still has a params[0]; each semicolon
    // adds another. ESC [ 5;10 H gives {5, 10}.
    std::vector<int> params{0};
    for (; j < b.size() && (isdigit(static_cast<unsigned char>(b[j])) || b[j] == ';'); ++j) {
      if (b[j] == ';') params.push_back(0);
      else params.back() = params.back() * 10 + (b[j] - '0');
    }
    const char final = b[j];
    // A count that is missing or 0 means 1 for the cursor moves. The m branch reads params itself,
    // since there 0 is a reset.
    const int n = params[0] ? params[0] : 1;
    // A code page 437 terminal must not be sent CHA (G) or VPA (d). REP, ECH and EL (b, X, K) are
    // in neither list, so they fail too; these tests never call SetCapabilities.
    const std::string known = charset_ == Charset::kCp437 ? "HABCDJm" : "HABCDJmGd";
    if (is_private) {
      EXPECT_TRUE(params[0] == 25 && (final == 'h' || final == 'l')) << Printable(b);
    } else if (known.find(final) == std::string::npos) {
      ADD_FAILURE() << "CSI " << final << " in " << Printable(b);
    } else if (final == 'H') {
      // A missing column means 1, so ESC [ 5 H goes to row 5, column 1.
      row_ = n, column_ = params.size() > 1 && params[1] ? params[1] : 1;
    } else if (final == 'A') row_ -= n;
    else if (final == 'B') row_ += n;
    else if (final == 'C') column_ += n;
    else if (final == 'D') column_ -= n;
    else if (final == 'G') column_ = n;
    else if (final == 'd') row_ = n;
    else if (final == 'J') grid_.assign(kCells, Shown{' ', false, background_});
    else if (final == 'm') {
      // Parameters apply from left to right: 0;36;40 first puts the background back to 49, the
      // default, and then sets 40. Foregrounds are checked for range but not kept.
      for (int p : params) {
        if (p == 0) background_ = 49;
        else if ((p >= 40 && p <= 47) || p == 49 || (p >= 100 && p <= 107)) background_ = p;
        else if (p == 1) EXPECT_EQ(charset_, Charset::kCp437) << "bold";
        else EXPECT_TRUE((p >= 30 && p <= 37) || (p >= 90 && p <= 97 && charset_ != Charset::kCp437))
            << "SGR " << p << " in " << Printable(b);
      }
    }
    return j + 1;
  }

  Charset charset_;
  std::vector<Shown> grid_;
  int row_ = 1, column_ = 1, background_ = 49;
  bool line_drawing_ = false;
};

// Random frames in each charset: only allowed bytes and sequences, every
// flush back in the ASCII set, and every cell showing its nearest glyph.
TEST(FrameWriterCharsetTest, RandomFramesSendOnlyWhatTheTerminalShows) {
  const struct {
    uint8_t code;
    char vt100;       // the glyph in the VT100 set
    bool line;        // from the line-drawing set
    char cp437;       // the byte of a code page 437 terminal
    char ascii;       // and of an ASCII one
  } glyphs[] = {
      {'A', 'A', false, 'A', 'A'},       {'b', 'b', false, 'b', 'b'},
      {'_', '_', false, '_', '_'},       {0xC4, 'q', true, '\xC4', '-'},
      {0xB3, 'x', true, '\xB3', '|'},    {0xB0, 'a', true, '\xB0', ':'},
      {0xFA, '~', true, '\xFA', '.'},    {0x01, 'o', false, 'o', 'o'},
      {0x7F, '^', false, '^', '^'},      {0x84, 'a', false, '\x84', 'a'},
      {0xDB, ' ', false, '\xDB', '#'},   {' ', ' ', false, ' ', ' '},
      {'0', '0', false, '0', '0'},       {'9', '9', false, '9', '9'},
      {'-', '-', false, '-', '-'},       {'.', '.', false, '.', '.'},
      {0xCE, 'n', true, '\xCE', '+'},
  };
  // The low four bits are the foreground. 0x00 is black on black, yet its glyph must still be
  // sent, because the checks below compare the glyph itself.
  const uint8_t attributes[] = {0x07, 0x1F, 0x1E, 0x4F, 0x70, 0x00, 0x0C, 0x9E, 0x0A};
  for (Charset charset : {Charset::kUtf8, Charset::kCp437, Charset::kVt100, Charset::kAscii}) {
    // The same seed for each charset, so that all of them draw the same frames and a failure can
    // be repeated.
    std::mt19937 random(11);
    Screen screen = BlankScreen();
    FrameWriter writer(screen, kColumns, kRows, charset);
    CharsetTerminal terminal(charset);
    // Without a clear, cells that no round changes would never be drawn and would still hold ? in
    // the model.
    writer.Clear();
    for (int round = 0; round < 150; ++round) {
      // Changes 1 to 200 cells; one picked twice keeps the later value.
      for (int n = 1 + random() % 200; n > 0; --n)
        screen[random() % kCells] =
            Cell{glyphs[random() % std::size(glyphs)].code, attributes[random() % std::size(attributes)]};
      // In rounds 39, 79 and 119 the writer forgets cursor and colours while the model keeps its
      // own, so the next frame must set both again before it draws.
      if (round % 40 == 39) writer.LoseTrack();
      const std::string bytes = writer.Render(screen, kHidden);
      // Stops the test when Feed gave up early, since the grid would then be only partly updated.
      ASSERT_NO_FATAL_FAILURE(terminal.Feed(bytes)) << "round " << round;
      if (charset == Charset::kUtf8) continue;
      // Goes over the whole screen, not just the changed cells, to catch a move or a rewrite that
      // damages others.
      for (int i = 0; i < kCells; ++i) {
        // The result is used without a check for the end, so every character put on the screen
        // needs an entry in glyphs.
        const auto& g = *std::find_if(std::begin(glyphs), std::end(glyphs),
                                      [&](const auto& x) { return x.code == screen[i].character; });
        const CharsetTerminal::Shown& shown = terminal.At(i % kColumns + 1, i / kColumns + 1);
        const std::string where = "cell " + std::to_string(i) + ", round " + std::to_string(round);
        if (charset == Charset::kCp437) {
          ASSERT_EQ(shown.c, g.cp437) << where;
          continue;
        }
        ASSERT_EQ(shown.c, charset == Charset::kAscii ? g.ascii : g.vt100) << where;
        // Tells apart glyphs that share a byte: in the VT100 set 0xB0 and 0x84 are both sent as a,
        // but only the first in the line-drawing set.
        ASSERT_EQ(shown.line, g.line && charset == Charset::kVt100) << where;
        // A full block has its colour in the background here, behind a space in the VT100 set and
        // a # in ASCII, so the glyph alone would not prove it.
        if (g.code == 0xDB) {
          const int fg = screen[i].attribute & 15;
          // The PC has blue in bit 0 and red in bit 2, ANSI the reverse. Attribute 0x0C has
          // foreground 12, so the background is 100 + pc_to_ansi[4] = 101.
          const int pc_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
          ASSERT_EQ(shown.background, (fg < 8 ? 40 : 100) + pc_to_ansi[fg & 7]) << where;
        }
      }
    }
  }
}

TEST(FrameWriterCharsetTest, TextPastTheScreenIsInTheCharset) {
  const std::string text = "A\xC4\xB3z\x03";
  FrameWriter utf8(BlankScreen(), kColumns, kRows, Charset::kUtf8);
  FrameWriter cp437(BlankScreen(), kColumns, kRows, Charset::kCp437);
  FrameWriter vt100(BlankScreen(), kColumns, kRows, Charset::kVt100);
  EXPECT_EQ(utf8.TextBytes(text), "A\u2500\u2502z\u2665");
  EXPECT_EQ(cp437.TextBytes(text), "A\xC4\xB3zv");
  // Two line glyphs side by side share one switch. The switch back comes before z, which the
  // line-drawing set would change; the A needs none.
  EXPECT_EQ(Printable(vt100.TextBytes(text)), Printable("A\x1b(0qx\x1b(Bzv"));
  FrameWriter ascii(BlankScreen(), kColumns, kRows, Charset::kAscii);
  EXPECT_EQ(ascii.TextBytes(text), "A-|zv");
}

}  // namespace
}  // namespace terminal

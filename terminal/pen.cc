// The pen: how a cell looks on a terminal (its glyph and colours), and the
// bytes that change the terminal's colours and draw a glyph in a charset.
// Shared by the frame writer and the printed forms of a screen.
#include "terminal/pen.h"

#include <string>

#include "console/cp437.h"
#include "terminal/ascii_glyphs.h"
#include "terminal/control_sequences.h"

namespace terminal {

using console::Cell;
using console::kNormalAttribute;
namespace {

// PC colour numbers 0..7 to ANSI colour numbers.
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

bool IsBright(uint8_t colour) { return colour >= 8 && colour < 16; }

// The SGR parameter of a colour. With `bright_as_bold` a bright foreground
// is its normal colour (the bold that makes it bright is sent apart).
std::string ForegroundSgr(uint8_t colour, bool bright_as_bold) {
  if (colour == kDefaultColour) return "39";
  const char first = colour < 8 || bright_as_bold ? '3' : '9';
  return std::string(1, first) + kAnsiDigit[colour & 7];
}

std::string BackgroundSgr(uint8_t colour) {
  if (colour == kDefaultColour) return "49";
  // Bright backgrounds come only from the VT100 set's full blocks.
  return std::string(colour < 8 ? "4" : "10") + kAnsiDigit[colour & 7];
}

// ESC [ the parameters, separated by ';', m; made in place (the writer
// weighs many colour changes for each it sends).
class Sgr {
 public:
  Sgr& operator+=(const std::string& parameter) {
    if (count_++ > 0) out_ += ';';
    out_ += parameter;
    return *this;
  }
  std::string Bytes() && {
    out_ += 'm';
    return std::move(out_);
  }

 private:
  std::string out_ = "\x1b[";
  size_t count_ = 0;
};

// Which of a look's colours the pen already draws in; a blank takes any
// foreground.
struct PenNeeds {
  bool foreground_ok;
  bool background_ok;
};

PenNeeds NeedsOf(const Pen& pen, const Look& look) {
  return {look.foreground == kAnyColour || (pen.known && pen.foreground == look.foreground),
          pen.known && pen.background == look.background};
}

// The SGR that draws `look` after a reset. A reset also clears whatever
// else an unknown pen may hold (bold, reverse ...), so it is the only
// choice when the pen is not known.
std::string ResetSgr(const Look& look, bool bright_as_bold) {
  const bool any_foreground = look.foreground == kAnyColour;
  const bool bold = !any_foreground && bright_as_bold && IsBright(look.foreground);
  const bool foreground = !any_foreground && look.foreground != kDefaultColour;
  const bool background = look.background != kDefaultColour;
  // A reset alone needs no parameter.
  if (!bold && !foreground && !background) return kDefaultPen;
  Sgr sgr;
  sgr += "0";
  if (bold) sgr += "1";
  if (foreground) sgr += ForegroundSgr(look.foreground, bright_as_bold);
  if (background) sgr += BackgroundSgr(look.background);
  return std::move(sgr).Bytes();
}

// Terminals that show brightness as bold may not know SGR 22, 39 or 49
// (ANSI.SYS did not): leaving bold or a colour for the default is a reset.
bool NeedsReset(const Pen& pen, const Look& look, PenNeeds needs, bool bright_as_bold) {
  if (!bright_as_bold) return false;
  const bool leaves_foreground =
      (IsBright(pen.foreground) && !IsBright(look.foreground)) ||
      look.foreground == kDefaultColour;
  return (!needs.foreground_ok && leaves_foreground) ||
         (!needs.background_ok && look.background == kDefaultColour);
}

// The SGR that draws `look` from the pen as it is: only the colours that
// differ.
std::string ChangeSgr(const Pen& pen, const Look& look, PenNeeds needs, bool bright_as_bold) {
  Sgr sgr;
  if (!needs.foreground_ok) {
    if (bright_as_bold && IsBright(look.foreground) && !IsBright(pen.foreground)) sgr += "1";
    sgr += ForegroundSgr(look.foreground, bright_as_bold);
  }
  if (!needs.background_ok) sgr += BackgroundSgr(look.background);
  return std::move(sgr).Bytes();
}

// What a code page 437 terminal shows in place of the PC's glyphs at the
// control codes 0x00..0x1F, which it would act on or drop: the nearest glyph
// it can show.
constexpr char kCp437ForControl[32] = {
    ' ',    'o',    'O',    'v',    '*',    '*',    '*',    '\xF9',  // 0x00 . ☺ ☻ ♥ ♦ ♣ ♠ •
    '\xDB', 'o',    '\xDB', 'o',    '+',    'd',    'd',    '*',     // 0x08 ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    '>',    '<',    '\xB3', '!',    'P',    'S',    '\xDC', '\xB3',  // 0x10 ► ◄ ↕ ‼ ¶ § ▬ ↨
    '^',    'v',    '>',    '<',    '\xC0', '-',    '^',    'v',     // 0x18 ↑ ↓ → ← ∟ ↔ ▲ ▼
};

// The nearest VT100 glyph of each code page 437 code: an ASCII character, one
// of the line-drawing set (ESC ( 0: j k l m n q t u v w x are the lines and
// corners, a the checkerboard, ` the diamond, ~ the bullet, f the degree
// sign, g plus-minus, y and z less and greater or equal, { pi, } the pound
// sign), or a cell of its colour (the full block). Double lines are single.
enum Vt100Kind : uint8_t { A, L, B };
constexpr Vt100Kind kAscii = A, kLine = L, kBlock = B;
struct Vt100Glyph {
  char c;
  Vt100Kind kind;
};
constexpr Vt100Glyph kVt100[256] = {
    {' ', A}, {'o', A}, {'O', A}, {'v', A}, {'*', A}, {'*', A}, {'*', A}, {'~', L},  // 0x00
    {' ', B}, {'o', A}, {' ', B}, {'o', A}, {'+', A}, {'d', A}, {'d', A}, {'*', A},  // 0x08
    {'>', A}, {'<', A}, {'x', L}, {'!', A}, {'P', A}, {'S', A}, {'a', L}, {'x', L},  // 0x10
    {'^', A}, {'v', A}, {'>', A}, {'<', A}, {'m', L}, {'-', A}, {'^', A}, {'v', A},  // 0x18
    {' ', A}, {'!', A}, {'"', A}, {'#', A}, {'$', A}, {'%', A}, {'&', A}, {'\'', A},  // 0x20
    {'(', A}, {')', A}, {'*', A}, {'+', A}, {',', A}, {'-', A}, {'.', A}, {'/', A},  // 0x28
    {'0', A}, {'1', A}, {'2', A}, {'3', A}, {'4', A}, {'5', A}, {'6', A}, {'7', A},  // 0x30
    {'8', A}, {'9', A}, {':', A}, {';', A}, {'<', A}, {'=', A}, {'>', A}, {'?', A},  // 0x38
    {'@', A}, {'A', A}, {'B', A}, {'C', A}, {'D', A}, {'E', A}, {'F', A}, {'G', A},  // 0x40
    {'H', A}, {'I', A}, {'J', A}, {'K', A}, {'L', A}, {'M', A}, {'N', A}, {'O', A},  // 0x48
    {'P', A}, {'Q', A}, {'R', A}, {'S', A}, {'T', A}, {'U', A}, {'V', A}, {'W', A},  // 0x50
    {'X', A}, {'Y', A}, {'Z', A}, {'[', A}, {'\\', A}, {']', A}, {'^', A}, {'_', A},  // 0x58
    {'`', A}, {'a', A}, {'b', A}, {'c', A}, {'d', A}, {'e', A}, {'f', A}, {'g', A},  // 0x60
    {'h', A}, {'i', A}, {'j', A}, {'k', A}, {'l', A}, {'m', A}, {'n', A}, {'o', A},  // 0x68
    {'p', A}, {'q', A}, {'r', A}, {'s', A}, {'t', A}, {'u', A}, {'v', A}, {'w', A},  // 0x70
    {'x', A}, {'y', A}, {'z', A}, {'{', A}, {'|', A}, {'}', A}, {'~', A}, {'^', A},  // 0x78
    {'C', A}, {'u', A}, {'e', A}, {'a', A}, {'a', A}, {'a', A}, {'a', A}, {'c', A},  // 0x80
    {'e', A}, {'e', A}, {'e', A}, {'i', A}, {'i', A}, {'i', A}, {'A', A}, {'A', A},  // 0x88
    {'E', A}, {'a', A}, {'A', A}, {'o', A}, {'o', A}, {'o', A}, {'u', A}, {'u', A},  // 0x90
    {'y', A}, {'O', A}, {'U', A}, {'c', A}, {'}', L}, {'Y', A}, {'P', A}, {'f', A},  // 0x98
    {'a', A}, {'i', A}, {'o', A}, {'u', A}, {'n', A}, {'N', A}, {'a', A}, {'o', A},  // 0xA0
    {'?', A}, {'l', L}, {'k', L}, {'%', A}, {'%', A}, {'!', A}, {'<', A}, {'>', A},  // 0xA8
    {'a', L}, {'a', L}, {'a', L}, {'x', L}, {'u', L}, {'u', L}, {'u', L}, {'k', L},  // 0xB0
    {'k', L}, {'u', L}, {'x', L}, {'k', L}, {'j', L}, {'j', L}, {'j', L}, {'k', L},  // 0xB8
    {'m', L}, {'v', L}, {'w', L}, {'t', L}, {'q', L}, {'n', L}, {'t', L}, {'t', L},  // 0xC0
    {'m', L}, {'l', L}, {'v', L}, {'w', L}, {'t', L}, {'q', L}, {'n', L}, {'v', L},  // 0xC8
    {'v', L}, {'w', L}, {'w', L}, {'m', L}, {'m', L}, {'l', L}, {'l', L}, {'n', L},  // 0xD0
    {'n', L}, {'j', L}, {'l', L}, {' ', B}, {'a', L}, {'a', L}, {'a', L}, {'a', L},  // 0xD8
    {'a', A}, {'B', A}, {'G', A}, {'{', L}, {'E', A}, {'s', A}, {'u', A}, {'t', A},  // 0xE0
    {'O', A}, {'O', A}, {'O', A}, {'d', A}, {'8', A}, {'o', A}, {'e', A}, {'n', A},  // 0xE8
    {'=', A}, {'g', L}, {'z', L}, {'y', L}, {'x', L}, {'x', L}, {'/', A}, {'~', A},  // 0xF0
    {'f', L}, {'~', L}, {'~', L}, {'v', A}, {'n', A}, {'2', A}, {'`', L}, {' ', A},  // 0xF8
};

// The bytes the line-drawing set shows as something else: 0x5F..0x7E, and
// in the Linux console's map (and some emulators') also + , - . as arrows
// and 0 as a block. Every other byte reads as ASCII in either set, so only
// these make the writer leave the set.
bool ChangedByLineDrawing(char c) {
  return (c >= 0x5F && c <= 0x7E) || (c >= 0x2B && c <= 0x2E) || c == 0x30;
}

}  // namespace

bool IsBlank(uint8_t character) {
  return character == 0x00 || character == 0x20 || character == 0xFF;
}

Look LookOf(Cell cell, bool normal_is_default, Charset charset) {
  Look look;
  if (normal_is_default && cell.attribute == kNormalAttribute) {
    look.foreground = look.background = kDefaultColour;
  } else {
    look.foreground = cell.attribute & 0x0F;
    // The blink bit does not blink here: backgrounds 8..15 are drawn as 0..7.
    look.background = (cell.attribute >> 4) & 0x07;
  }
  look.glyph = cell.character;
  if ((charset == Charset::kVt100 || charset == Charset::kAscii) &&
      kVt100[cell.character].kind == kBlock) {
    // A full block is a cell of its colour: a blank on that background
    // (a bright one too: SGR 100..107); in ASCII a "#" in that colour,
    // which shows where colours do not.
    look.background = look.foreground == kDefaultColour ? 7 : look.foreground;
    if (charset == Charset::kVt100) look.glyph = ' ';
  }
  if (IsBlank(look.glyph)) {
    look.glyph = ' ';
    look.foreground = kAnyColour;
  }
  return look;
}

std::string PenChange(Pen& pen, const Look& look, bool bright_as_bold) {
  const PenNeeds needs = NeedsOf(pen, look);
  if (needs.foreground_ok && needs.background_ok) return "";
  const std::string reset = ResetSgr(look, bright_as_bold);
  if (pen.known && !NeedsReset(pen, look, needs, bright_as_bold)) {
    const std::string change = ChangeSgr(pen, look, needs, bright_as_bold);
    if (change.size() <= reset.size()) {
      if (!needs.foreground_ok) pen.foreground = look.foreground;
      pen.background = look.background;
      return change;
    }
  }
  pen.known = true;
  pen.foreground = look.foreground == kAnyColour ? kDefaultColour : look.foreground;
  pen.background = look.background;
  return reset;
}

std::string GlyphBytes(Charset charset, Pen& pen, uint8_t glyph) {
  if (IsBlank(glyph)) glyph = ' ';
  switch (charset) {
    case Charset::kCp437:
      if (glyph < 0x20) return std::string(1, kCp437ForControl[glyph]);
      if (glyph == 0x7F) return "^";  // the house; DEL is no glyph to a terminal
      return std::string(1, static_cast<char>(glyph));
    case Charset::kVt100: {
      const Vt100Glyph g = kVt100[glyph];
      std::string out;
      const bool differs = ChangedByLineDrawing(g.c);
      if (g.kind == kLine && !pen.line_drawing) {
        out = "\x1b(0";
        pen.line_drawing = true;
      } else if (g.kind != kLine && differs) {
        out = LeaveLineDrawing(pen);
      }
      return out + g.c;
    }
    case Charset::kAscii:
      return std::string(1, AsciiGlyph(glyph));
    case Charset::kUtf8:
      break;
  }
  return console::Cp437ToUtf8(glyph);
}

std::string UncolouredGlyphBytes(Charset charset, Pen& pen, uint8_t glyph) {
  constexpr uint8_t kDarkShade = 0xB2;  // the checkerboard in the VT100 set
  if (charset == Charset::kVt100 && kVt100[glyph].kind == kBlock) glyph = kDarkShade;
  return GlyphBytes(charset, pen, glyph);
}

std::string LeaveLineDrawing(Pen& pen) {
  if (!pen.line_drawing) return "";
  pen.line_drawing = false;
  return "\x1b(B";
}

}  // namespace terminal

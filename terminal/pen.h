// How a cell looks on a terminal, and the bytes that draw it: the colour
// changes (SGR) and a glyph's bytes in each charset. A pen is what the
// terminal will draw the next glyph with; each function that sends bytes
// brings it up to date.
#ifndef BUSYPLOT_TERMINAL_PEN_H_
#define BUSYPLOT_TERMINAL_PEN_H_

#include <cstdint>
#include <string>

#include "console/console.h"
#include "terminal/charset.h"

namespace terminal {

// A colour as the terminal draws it: a PC colour number, or the terminal's
// default.
inline constexpr uint8_t kDefaultColour = 16;
// Any foreground: a cell whose glyph is blank shows none.
inline constexpr uint8_t kAnyColour = 17;

struct Look {
  uint8_t glyph;
  uint8_t foreground;
  uint8_t background;
};

// What the terminal draws the next glyph with: its colours, and (for the
// VT100 set) whether the line-drawing set is in use, which every drawing
// leaves again.
struct Pen {
  bool known = false;
  uint8_t foreground = kDefaultColour;
  uint8_t background = kDefaultColour;
  bool line_drawing = false;
};

// The codes a terminal shows as a blank cell.
bool IsBlank(uint8_t character);

// The colours a cell is drawn in; the console's normal colours are the
// terminal's default ones when `normal_is_default`.
Look LookOf(console::Cell cell, bool normal_is_default, Charset charset);
inline bool SameLook(const Look& a, const Look& b) {
  return a.glyph == b.glyph && a.foreground == b.foreground && a.background == b.background;
}
// The SGR sequence that makes `pen` draw `look` (empty when it does);
// with `bright_as_bold` a bright foreground is bold and its normal colour.
std::string PenChange(Pen& pen, const Look& look, bool bright_as_bold);
// The bytes of a look's glyph (a code page 437 code) in `charset`, with the
// switch into or out of the line-drawing set it needs.
std::string GlyphBytes(Charset charset, Pen& pen, uint8_t glyph);
// The same where no colour is drawn (a text print): the VT100 set's full
// blocks, cells of their colour on a terminal, are its checkerboard, so
// that bars show.
std::string UncolouredGlyphBytes(Charset charset, Pen& pen, uint8_t glyph);
// Leaves the line-drawing set when the pen is in it.
std::string LeaveLineDrawing(Pen& pen);

}  // namespace terminal

#endif  // BUSYPLOT_TERMINAL_PEN_H_

// The text, ANSI and bulletin prints of a screen: row by row, each cell's
// colour change and glyph as the terminal's pen draws them.
#include "print/text_print.h"

#include "terminal/pen.h"

namespace print {

using console::Cell;
using console::kColumns;
using console::kRows;
using terminal::Charset;
using terminal::Pen;

namespace {

int Index(int row, int column) { return (row - 1) * kColumns + (column - 1); }

}  // namespace

std::string PrintScreen(const console::Screen& screen, TextForm format, Charset chosen) {
  const bool coloured = format != TextForm::kText;
  const bool ans = format == TextForm::kAns;
  const Charset charset = ans ? Charset::kCp437 : chosen;
  const bool bright_as_bold = charset == Charset::kCp437;
  std::string out;
  Pen pen;  // unknown at the start: the first change is a reset
  for (int row = 1; row <= kRows; ++row) {
    // Trailing blanks go, but for the colours a row ends in: all of them in
    // an ANSI terminal, whose own background may not be black; the black
    // ones in a bulletin, whose callers' screens are black (so that fewer
    // rows reach the last column, where DOS-era terminals wrap at once).
    int last = kColumns;
    if (format != TextForm::kAnsi) {
      while (last > 0) {
        const Cell cell = screen[Index(row, last)];
        if (!terminal::IsBlank(cell.character) || (ans && (cell.attribute & 0x70) != 0)) break;
        --last;
      }
    }
    for (int column = 1; column <= last; ++column) {
      const Cell cell = screen[Index(row, column)];
      if (coloured) {
        out += terminal::PenChange(pen, terminal::LookOf(cell, false, charset), bright_as_bold);
        out += terminal::GlyphBytes(charset, pen, cell.character);
      } else {
        // No colour shows a full block that the VT100 set draws as a cell
        // of its colour: here it is the checkerboard.
        out += terminal::UncolouredGlyphBytes(charset, pen, cell.character);
      }
    }
    out += terminal::LeaveLineDrawing(pen);
    if (coloured) {
      out += "\x1b[0m";
      pen = {true, terminal::kDefaultColour, terminal::kDefaultColour};
    }
    // A bulletin's last row has no line end: on a caller's screen of 25
    // rows it would scroll the first row away.
    if (!ans) {
      out += "\n";
    } else if (row < kRows) {
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace print

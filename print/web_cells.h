// What the HTML page and the SVG picture share: a cell as it is drawn, the
// runs of cells that look alike, the PC's colours as CSS/SVG colours.
// Columns and rows count from 0 here.
#ifndef BUSYPLOT_PRINT_WEB_CELLS_H_
#define BUSYPLOT_PRINT_WEB_CELLS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"

namespace print {

inline constexpr uint8_t kFullBlock = 0xDB;
inline constexpr char kFontStack[] =
    "'DejaVu Sans Mono', 'Liberation Mono', Consolas, Menlo, 'Courier New', monospace";

// A cell as it is drawn: the glyph (a blank for 0x00, 0x20 and 0xFF), the
// colour of its ink and of its paper. A full block is a cell of its ink's
// colour. The blink bit does not blink: backgrounds 8..15 are 0..7, as on a
// terminal.
struct Look {
  uint8_t glyph;
  uint8_t ink;
  uint8_t paper;
  bool blank() const { return glyph == ' '; }
  bool block() const { return glyph == kFullBlock; }
};

Look LookAt(const console::Screen& screen, int row, int column);

// "#rrggbb" of a PC colour number.
std::string Colour(uint8_t pc_colour);

// Cells first..last of a row that are drawn together, in one ink where
// their glyphs show one (kNoInk where all are blanks).
inline constexpr uint8_t kNoInk = 0xFF;
struct Run {
  int first, last;
  uint8_t ink, paper;
  int width() const { return last - first + 1; }
};

// The runs of a row: a new one wherever the paper changes or a glyph's
// ink differs from the run's; blanks go with any ink. Full blocks are runs
// of their own, apart from the text around them.
std::vector<Run> RunsOf(const console::Screen& screen, int row);

// The light lines of code page 437 (the single-line box glyphs) are drawn
// as strokes, not glyphs, so that they meet their neighbours' in any font
// and at any scale. A cell here is 8 units wide and 16 high; a stroke is
// one unit thick, its vertical at units 3..4 across, its horizontal at
// 7..8 down, each reaching the cell's edge on the sides the glyph joins.
struct Stroke {
  int x, y, width, height;  // units of the cell
};
inline constexpr int kCellUnitsWide = 8, kCellUnitsHigh = 16;

// The strokes of `glyph` (none for a glyph that is no light line).
std::vector<Stroke> StrokesOf(uint8_t glyph);

// The glyphs of cells first..last of a row as XML text.
std::string RowText(const console::Screen& screen, int row, int first, int last);

}  // namespace print

#endif  // BUSYPLOT_PRINT_WEB_CELLS_H_

// The printed forms of a screen for the web: an HTML page and an SVG
// picture of the 80 x 25 cells, in the PC's 16 colours. Both are whole,
// self-contained documents: nothing in them is fetched from anywhere.
#ifndef BUSYPLOT_PRINT_WEB_PRINT_H_
#define BUSYPLOT_PRINT_WEB_PRINT_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace print {

// The PC's 16 text colours (those of the VGA's text mode) as 0xRRGGBB, by
// PC colour number: 0 black, 1 blue ... 6 brown ... 15 bright white.
extern const std::array<uint32_t, 16> kPcColours;

// `cp437` (screen bytes, any of the 256) as UTF-8 text for XML and HTML:
// each byte its printable glyph (0x00 and 0xFF blanks), and &, <, >, " and
// ' as character references.
std::string XmlText(std::string_view cp437);

// An HTML5 page of `screen`: its 25 rows as text, in a monospace font, on
// cells of their background colours; full blocks are cells of their
// colour. The page is as wide as the browser's window and keeps the
// screen's proportions (80 cells of 1 by 2). `title` (code page 437 bytes)
// names the page.
std::string PrintHtml(const console::Screen& screen, std::string_view title);

// An SVG picture of `screen`, 640 x 400 (cells of 8 x 16): rectangles of
// the cells' colours (full blocks among them), and the glyphs as text, each
// at its cell. `title` (code page 437 bytes) names the picture.
std::string PrintSvg(const console::Screen& screen, std::string_view title);

}  // namespace print

#endif  // BUSYPLOT_PRINT_WEB_PRINT_H_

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
#include "print/hour_figures.h"

namespace print {

// The PC's 16 text colours (those of the VGA's text mode) as 0xRRGGBB, by
// PC colour number: 0 black, 1 blue ... 6 brown ... 15 bright white.
extern const std::array<uint32_t, 16> kPcColours;

// `cp437` (screen bytes, any of the 256) as UTF-8 text for XML and HTML:
// each byte its printable glyph (0x00 and 0xFF blanks), and &, <, >, " and
// ' as character references.
std::string XmlText(std::string_view cp437);

// An HTML5 page of `screen`, named by `title` (code page 437 bytes): the
// screen as an image of that name, scaled as one to the window's width or
// height, whichever fits first, keeping its 80 x 25 cells of 1 by 2. Its
// text is a <pre> of the text print's 25 rows, so that it reads right with
// no style at all (a text browser, a copy); with the style each cell is a
// box of fixed size, its glyph centred in it whatever the font's advance,
// full blocks boxes of their colour and light lines strokes. After it,
// unseen but for screen readers and scripts, a table of `hours`.
std::string PrintHtml(const console::Screen& screen, std::string_view title,
                      const HourFigures& hours);

// An SVG picture of `screen`, 640 x 400 (cells of 8 x 16): rectangles of
// the cells' colours (full blocks among them), light lines as strokes, and
// each glyph a text element of its own, centred in its cell. `title` (code
// page 437 bytes) names the picture.
std::string PrintSvg(const console::Screen& screen, std::string_view title);

}  // namespace print

#endif  // BUSYPLOT_PRINT_WEB_PRINT_H_

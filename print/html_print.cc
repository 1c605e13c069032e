// The HTML page of a screen: the screen as a <pre> of its rows, each cell
// a box of fixed size, and the hours as a table.
#include <cstdio>
#include <string>

#include "print/web_cells.h"
#include "print/web_print.h"

namespace print {

using console::kColumns;
using console::kRows;
using console::Screen;

namespace {

// Every length on the screen is a number of units, eighths of a cell's
// width (a cell is 8 x 16 units, as in the picture), written in em of the
// screen's font: a unit is 0.078125 em, so that a glyph's font is 1.6 cells
// wide, the usual monospace glyph (0.6 em) a little under one cell.
std::string Em(int units) {
  const long millionths = 78125L * units;
  std::string text = std::to_string(millionths / 1000000);
  std::string fraction = std::to_string(1000000 + millionths % 1000000).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return text + "em";
}

constexpr int kCellUnits = kCellUnitsWide, kRowUnits = kCellUnitsHigh;

// `prefix` and `n` as one name ("b4"), appended: GCC 12's optimizer takes
// `prefix + std::to_string(n)` for a copy onto itself (-Wrestrict).
std::string Name(const char* prefix, int n) {
  std::string name = prefix;
  name += std::to_string(n);
  return name;
}

// A row is as high as its boxes, and the pre's own lines take no height
// (line-height 0): rows meet exactly where their boxes do, with no
// rounding of a line's height between them to open a seam.
//
// The screen is as wide as the window and as high, whichever fits first,
// keeping its 80 x 25 cells of 1 x 2: min() where the browser knows it,
// else the window's width (vw), else cells of 12 x 24 pixels. A browser
// skips a declaration it cannot read and keeps the one before.
std::string ScreenStyle() {
  return ".screen { font-size: 19.2px; font-size: 2vw; font-size: min(2vw, 3.2vh);\n"
         "  width: " + Em(kColumns * kCellUnits) + "; height: " + Em(kRows * kRowUnits) +
         "; margin: 0 auto; overflow: hidden; background: #000000; }\n"
         ".screen pre { margin: 0; font-family: " + std::string(kFontStack) +
         ";\n  font-size: 1em; line-height: 0; white-space: pre; }\n"
         ".screen span { display: inline-block; vertical-align: top; position: relative;\n"
         "  width: " + Em(kCellUnits) + "; height: " + Em(kRowUnits) + "; line-height: " +
         Em(kRowUnits) + "; overflow: hidden; text-align: center; }\n";
}

// A light line's glyph stays in the text, unseen; its strokes are borders
// of the cell's ::before (the vertical) and ::after (the horizontal), in
// the cell's ink.
std::string LineStyle() {
  std::string out =
      ".screen .ln { color: transparent; }\n"
      ".ln::before, .ln::after { content: \"\"; position: absolute;\n  border-style: solid; border-width: 0; }\n";
  for (int glyph = 0; glyph < 256; ++glyph) {
    const std::string name = Name(".l", glyph);
    for (const Stroke& s : StrokesOf(static_cast<uint8_t>(glyph))) {
      const bool vertical = s.width == 1;
      out += name + (vertical ? "::before" : "::after") + " { left: " + Em(s.x) +
             "; top: " + Em(s.y) + (vertical ? "; width: 0; height: " + Em(s.height) +
                                                   "; border-left-width: "
                                             : "; height: 0; width: " + Em(s.width) +
                                                   "; border-top-width: ") +
             Em(1) + "; }\n";
    }
  }
  return out;
}

std::string ColourStyle() {
  std::string out;
  for (uint8_t c = 0; c < 16; ++c) {
    const std::string ink = Name(".f", c), colour = Colour(c);
    out += ink + " { color: " + colour + "; }\n";
    out += Name(".b", c) + " { background: " + colour + "; }\n";
    out += ink + "::before, " + ink + "::after { border-color: " + colour + "; }\n";
  }
  return out;
}

// Seen by screen readers, not on the screen (the usual clip, on a box
// around the table: a table's own box grows to its content).
constexpr char kHiddenStyle[] =
    ".hours { position: absolute; width: 1px; height: 1px; margin: -1px; padding: 0;\n"
    "  border: 0; overflow: hidden; clip: rect(0 0 0 0); clip-path: inset(50%);\n"
    "  white-space: nowrap; }\n";

// The text of a box of no text: a line-break opportunity, which no text
// browser or copy shows, so that no tool takes the box for an empty one.
constexpr char kNoText[] = "<wbr>";

std::string Span(const std::string& classes, int cells, const std::string& text) {
  std::string out = "<span class=\"" + classes + "\"";
  if (cells != 1) out += " style=\"width: " + Em(cells * kCellUnits) + "\"";
  return out + ">" + text + "</span>";
}

// The cells from `column` on that are drawn as one box: blanks on one
// paper, full blocks of one colour, or a single glyph.
int PieceEnd(const Screen& screen, int row, int column) {
  const Look first = LookAt(screen, row, column);
  if (!first.blank() && !first.block()) return column;
  int last = column;
  while (last + 1 < kColumns) {
    const Look next = LookAt(screen, row, last + 1);
    if (next.glyph != first.glyph || next.paper != first.paper) break;
    ++last;
  }
  return last;
}

// A row as boxes of its cells. Its text is the text print's row: blanks
// after the last glyph are boxes with no text, and none on black but for
// a row of black blanks (a row needs a box to be as high as one).
std::string RowBoxes(const Screen& screen, int row) {
  int text_end = kColumns - 1;
  while (text_end >= 0 && LookAt(screen, row, text_end).blank()) --text_end;
  std::string out;
  for (int column = 0; column < kColumns;) {
    const int last = PieceEnd(screen, row, column);
    const Look look = LookAt(screen, row, column);
    const int cells = last - column + 1;
    const std::string paper = Name("b", look.paper);
    if (look.blank()) {
      if (column <= text_end) {
        out += Span(paper, cells, std::string(cells, ' '));
      } else if (look.paper != 0 || (column == 0 && text_end < 0)) {
        out += Span(paper, cells, kNoText);
      }
    } else {
      std::string classes = paper + Name(" f", look.ink);
      if (!StrokesOf(look.glyph).empty()) classes += Name(" ln l", look.glyph);
      out += Span(classes, cells, RowText(screen, row, column, last));
    }
    column = last + 1;
  }
  return out;
}

std::string HourTable(const HourFigures& hours, const std::string& caption) {
  std::string out =
      "<div class=\"hours\">\n<table>\n<caption>" + caption +
      "</caption>\n<thead><tr><th scope=\"col\">Hour</th><th scope=\"col\">Minutes</th>"
      "<th scope=\"col\">Per cent</th></tr></thead>\n<tbody>\n";
  for (size_t h = 0; h < hours.size(); ++h) {
    char hour[8];
    std::snprintf(hour, sizeof hour, "%02d:00", static_cast<int>(h));
    out += "<tr><th scope=\"row\">" + std::string(hour) + "</th><td>" + std::to_string(hours[h].minutes) +
           "</td><td>" + std::to_string(hours[h].percent) + "</td></tr>\n";
  }
  return out + "</tbody>\n</table>\n</div>\n";
}

}  // namespace

std::string PrintHtml(const Screen& screen, std::string_view title, const HourFigures& hours) {
  const std::string name = XmlText(title);
  std::string out =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" + name + "</title>\n"
      "<style>\n"
      "html { background: #000000; }\n"
      "body { margin: 0; }\n";
  out += ScreenStyle() + ColourStyle() + LineStyle() + kHiddenStyle;
  out += "</style>\n</head>\n<body>\n<div class=\"screen\" role=\"img\" aria-label=\"" + name +
         "\">\n<pre>";
  for (int row = 0; row < kRows; ++row) out += RowBoxes(screen, row) + "\n";
  out += "</pre>\n</div>\n" + HourTable(hours, name) + "</body>\n</html>\n";
  return out;
}

}  // namespace print

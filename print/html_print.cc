// The HTML page of a screen.
#include <string>

#include "print/web_cells.h"
#include "print/web_print.h"

namespace print {

using console::kRows;
using console::Screen;

namespace {

// n hundredths as a decimal number: 125 is "1.25", 1000 "10".
std::string Hundredths(int n) {
  std::string text = std::to_string(n / 100);
  const int rest = n % 100;
  if (rest != 0) {
    text += '.';
    text += static_cast<char>('0' + rest / 10);
    if (rest % 10 != 0) text += static_cast<char>('0' + rest % 10);
  }
  return text;
}

}  // namespace

// The page's width is 80 cells of 1.25 per cent of it (cqw: of the screen's
// box); a row is 2.5 per cent high, and the font's size makes the usual
// monospace glyph (0.6 of the size wide) a cell wide. Each run is a box of
// its exact width, so that the colours stand where the cells are whatever
// the font, and a bar's cells meet those of the rows above and below.
std::string PrintHtml(const Screen& screen, std::string_view title) {
  std::string out =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      XmlText(title) +
      "</title>\n"
      "<style>\n"
      "html { background: #000000; }\n"
      "body { margin: 0; }\n"
      ".screen { container-type: inline-size; background: #000000; }\n"
      ".screen div { height: 2.5cqw; overflow: hidden; white-space: pre;\n"
      "  font: 2.0833cqw/1.2 " +
      std::string(kFontStack) +
      "; }\n"
      ".screen span { display: inline-block; vertical-align: top; height: 100%;"
      " overflow: hidden; }\n";
  for (uint8_t c = 0; c < 16; ++c) {
    out += ".f" + std::to_string(c) + " { color: " + Colour(c) + "; }\n";
    out += ".b" + std::to_string(c) + " { background: " + Colour(c) + "; }\n";
  }
  out += "</style>\n</head>\n<body>\n<div class=\"screen\">\n";
  for (int row = 0; row < kRows; ++row) {
    out += "<div>";
    for (const Run& run : RunsOf(screen, row)) {
      out += "<span class=\"b" + std::to_string(run.paper);
      if (run.ink != kNoInk) out += " f" + std::to_string(run.ink);
      out += "\" style=\"width: " + Hundredths(125 * (run.last - run.first + 1)) + "cqw\">";
      // A run of blanks is no-break spaces, which copy as blanks: a
      // validator takes an element of white space for an empty one.
      if (run.ink == kNoInk) {
        for (int column = run.first; column <= run.last; ++column) out += "&nbsp;";
      } else {
        out += RowText(screen, row, run.first, run.last);
      }
      out += "</span>";
    }
    out += "</div>\n";
  }
  out += "</div>\n</body>\n</html>\n";
  return out;
}

}  // namespace print

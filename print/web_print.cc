// The HTML page and the SVG picture of a screen. Both are built from runs
// of cells: the cells of one row next to each other that look alike. Cell
// columns and rows count from 0 here.
#include "print/web_print.h"

#include <cstdio>
#include <vector>

#include "console/cp437.h"

namespace print {

using console::Cell;
using console::kColumns;
using console::kRows;
using console::Screen;

const std::array<uint32_t, 16> kPcColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

constexpr uint8_t kFullBlock = 0xDB;
constexpr char kFontStack[] =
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

Look LookOf(Cell cell) {
  Look look{cell.character, static_cast<uint8_t>(cell.attribute & 0x0F),
            static_cast<uint8_t>((cell.attribute >> 4) & 0x07)};
  if (look.glyph == 0x00 || look.glyph == 0xFF) look.glyph = ' ';
  if (look.block()) look.paper = look.ink;
  return look;
}

Look LookAt(const Screen& screen, int row, int column) {
  return LookOf(screen[row * kColumns + column]);
}

std::string Hex(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb));
  return text;
}

std::string Colour(uint8_t pc_colour) { return Hex(kPcColours[pc_colour & 0x0F]); }

// Cells first..last of a row that are drawn together, in one ink where
// their glyphs show one (kNoInk where all are blanks).
constexpr uint8_t kNoInk = 0xFF;
struct Run {
  int first, last;
  uint8_t ink, paper;
};

// The runs of a row: a new one wherever the paper changes or a glyph's
// ink differs from the run's; blanks go with any ink. With `split_blocks`
// full blocks are runs of their own, apart from the text around them.
std::vector<Run> RunsOf(const Screen& screen, int row, bool split_blocks) {
  std::vector<Run> runs;
  for (int column = 0; column < kColumns; ++column) {
    const Look look = LookAt(screen, row, column);
    const uint8_t ink = look.blank() ? kNoInk : look.ink;
    if (!runs.empty()) {
      Run& run = runs.back();
      const Look previous = LookAt(screen, row, column - 1);
      const bool same_kind = !split_blocks || previous.block() == look.block();
      if (run.paper == look.paper && same_kind &&
          (ink == kNoInk || run.ink == kNoInk || run.ink == ink)) {
        run.last = column;
        if (run.ink == kNoInk) run.ink = ink;
        continue;
      }
    }
    runs.push_back({column, column, ink, look.paper});
  }
  return runs;
}

std::string RowText(const Screen& screen, int row, int first, int last) {
  std::string cp437;
  for (int column = first; column <= last; ++column)
    cp437 += static_cast<char>(LookAt(screen, row, column).glyph);
  return XmlText(cp437);
}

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

std::string XmlText(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += console::Cp437ToUtf8(static_cast<uint8_t>(c));
    }
  }
  return out;
}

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
    for (const Run& run : RunsOf(screen, row, false)) {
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

// Cells are 8 x 16 units. The paper is drawn as rectangles, each of a run's
// width and as many rows high as the same run stands in rows one under the
// other (a bar is one rectangle), over the black of the whole screen; edges
// are drawn crisp, so that rectangles that meet show no seam at any scale.
// Text gives each glyph its own x, its cell's left edge, so that glyphs
// stand in their cells in any font.
std::string PrintSvg(const Screen& screen, std::string_view title) {
  constexpr int kCellWidth = 8, kCellHeight = 16;
  constexpr int kWidth = kColumns * kCellWidth, kHeight = kRows * kCellHeight;
  const std::string size =
      "width=\"" + std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) + "\"";
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" " +
      size + " viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
      "\">\n<title>" + XmlText(title) + "</title>\n";
  out += "<rect " + size + " fill=\"" + Colour(0) + "\"/>\n";

  struct Box {
    int first, last, top, bottom;  // cells
    uint8_t paper;
  };
  std::vector<Box> done, open;
  for (int row = 0; row <= kRows; ++row) {
    std::vector<Box> next;
    if (row < kRows) {
      for (const Run& run : RunsOf(screen, row, true)) {
        if (run.paper == 0) continue;
        Box box{run.first, run.last, row, row, run.paper};
        for (Box& above : open) {
          if (above.first == box.first && above.last == box.last && above.paper == box.paper) {
            box.top = above.top;
            above.paper = 0xFF;  // carried on
          }
        }
        next.push_back(box);
      }
    }
    for (const Box& box : open)
      if (box.paper != 0xFF) done.push_back(box);
    open = std::move(next);
  }
  out += "<g shape-rendering=\"crispEdges\">\n";
  for (const Box& box : done) {
    out += "<rect x=\"" + std::to_string(box.first * kCellWidth) + "\" y=\"" +
           std::to_string(box.top * kCellHeight) + "\" width=\"" +
           std::to_string((box.last - box.first + 1) * kCellWidth) + "\" height=\"" +
           std::to_string((box.bottom - box.top + 1) * kCellHeight) + "\" fill=\"" +
           Colour(box.paper) + "\"/>\n";
  }
  out += "</g>\n";

  out += "<g font-family=\"" + std::string(kFontStack) + "\" font-size=\"14\">\n";
  for (int row = 0; row < kRows; ++row) {
    for (const Run& run : RunsOf(screen, row, true)) {
      if (run.ink == kNoInk || LookAt(screen, row, run.first).block()) continue;
      int first = run.first, last = run.last;
      while (LookAt(screen, row, first).blank()) ++first;
      while (LookAt(screen, row, last).blank()) --last;
      std::string xs;
      for (int column = first; column <= last; ++column)
        xs += (column == first ? "" : " ") + std::to_string(column * kCellWidth);
      // Blanks inside a run are kept (each has its x): a browser takes the
      // keeping of blanks from the text element itself only.
      out += "<text xml:space=\"preserve\" x=\"" + xs + "\" y=\"" +
             std::to_string(row * kCellHeight + 12) + "\" fill=\"" + Colour(run.ink) + "\">" +
             RowText(screen, row, first, last) + "</text>\n";
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace print

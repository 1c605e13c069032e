// The SVG picture of a screen: the paper as rectangles, each glyph a text
// element of its own at its cell.
#include <vector>

#include "print/web_cells.h"
#include "print/web_print.h"

namespace print {

using console::kColumns;
using console::kRows;
using console::Screen;

namespace {

constexpr int kCellWidth = 8, kCellHeight = 16;
constexpr int kWidth = kColumns * kCellWidth, kHeight = kRows * kCellHeight;
// The glyphs' baseline in their cell, for a font of 14 units.
constexpr int kBaseline = 12;

// A rectangle of cells of one paper colour.
struct Box {
  int first, last, top, bottom;  // cells
  uint8_t paper;
};

// The row's runs on a paper other than the screen's black, each one box,
// where a box of `open` (the row above's) of the same cells and colour
// grows down into it instead. What stops growing moves to `done`.
std::vector<Box> ExtendBoxes(const Screen& screen, int row, std::vector<Box>& open,
                             std::vector<Box>& done) {
  constexpr uint8_t kCarriedOn = 0xFF;
  std::vector<Box> next;
  for (const Run& run : RunsOf(screen, row)) {
    if (run.paper == 0) continue;
    Box box{run.first, run.last, row, row, run.paper};
    for (Box& above : open) {
      if (above.first == box.first && above.last == box.last && above.paper == box.paper) {
        box.top = above.top;
        above.paper = kCarriedOn;
      }
    }
    next.push_back(box);
  }
  for (const Box& box : open)
    if (box.paper != kCarriedOn) done.push_back(box);
  return next;
}

// The paper as the fewest rectangles of whole runs: a bar is one.
std::vector<Box> PaperBoxes(const Screen& screen) {
  std::vector<Box> done, open;
  for (int row = 0; row < kRows; ++row) open = ExtendBoxes(screen, row, open, done);
  done.insert(done.end(), open.begin(), open.end());
  return done;
}

std::string Rect(const Box& box) {
  return "<rect x=\"" + std::to_string(box.first * kCellWidth) + "\" y=\"" +
         std::to_string(box.top * kCellHeight) + "\" width=\"" +
         std::to_string((box.last - box.first + 1) * kCellWidth) + "\" height=\"" +
         std::to_string((box.bottom - box.top + 1) * kCellHeight) + "\" fill=\"" +
         Colour(box.paper) + "\"/>\n";
}

// The strokes of the row's light lines, in their ink.
std::string Lines(const Screen& screen, int row) {
  std::string out;
  for (int column = 0; column < kColumns; ++column) {
    const Look look = LookAt(screen, row, column);
    for (const Stroke& stroke : StrokesOf(look.glyph)) {
      out += "<rect x=\"" + std::to_string(column * kCellWidth + stroke.x) + "\" y=\"" +
             std::to_string(row * kCellHeight + stroke.y) + "\" width=\"" +
             std::to_string(stroke.width) + "\" height=\"" + std::to_string(stroke.height) +
             "\" fill=\"" + Colour(look.ink) + "\"/>\n";
    }
  }
  return out;
}

// The glyphs of a run of text, one text element each, centred in its cell:
// a viewer that sets a run at the font's own advance (librsvg, ImageMagick)
// cannot move a glyph out of its cell, whatever the font.
std::string Glyphs(const Screen& screen, int row, const Run& run) {
  std::string texts;
  const std::string y = std::to_string(row * kCellHeight + kBaseline);
  for (int column = run.first; column <= run.last; ++column) {
    const uint8_t glyph = LookAt(screen, row, column).glyph;
    if (glyph == ' ' || !StrokesOf(glyph).empty()) continue;
    texts += "<text x=\"" + std::to_string(column * kCellWidth + kCellWidth / 2) + "\" y=\"" +
             y + "\">" + RowText(screen, row, column, column) + "</text>";
  }
  return texts.empty() ? "" : "<g fill=\"" + Colour(run.ink) + "\">" + texts + "</g>\n";
}

}  // namespace

// Cells are 8 x 16 units. The paper is drawn as rectangles over the black
// of the whole screen, and the light lines as strokes over them; edges are
// drawn crisp, so that rectangles that meet show no seam at any scale.
// Full blocks and lines are drawn, not set as text.
std::string PrintSvg(const Screen& screen, std::string_view title) {
  const std::string size =
      "width=\"" + std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) + "\"";
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" " +
      size + " viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
      "\">\n<title>" + XmlText(title) + "</title>\n";
  out += "<rect " + size + " fill=\"" + Colour(0) + "\"/>\n";
  out += "<g shape-rendering=\"crispEdges\">\n";
  for (const Box& box : PaperBoxes(screen)) out += Rect(box);
  for (int row = 0; row < kRows; ++row) out += Lines(screen, row);
  out += "</g>\n";
  out += "<g font-family=\"" + std::string(kFontStack) +
         "\" font-size=\"14\" text-anchor=\"middle\">\n";
  for (int row = 0; row < kRows; ++row) {
    for (const Run& run : RunsOf(screen, row)) {
      if (run.ink != kNoInk && !LookAt(screen, row, run.first).block())
        out += Glyphs(screen, row, run);
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace print

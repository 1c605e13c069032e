// The cells as the web prints draw them, and the escaping of their text.
#include "print/web_print.h"

#include <cstdio>

#include "console/cp437.h"
#include "print/web_cells.h"

namespace print {

using console::Cell;
using console::kColumns;
using console::Screen;

// Turns screen cells into the pieces that markup is built from. LookAt settles one cell's glyph,
// ink and paper, and RunsOf and RowText read cells only through it, so they agree on what is a
// blank or a full block. StrokesOf works from a glyph code alone, and XmlText is the last step for
// row text, after its blanks are settled.
const std::array<uint32_t, 16> kPcColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

Look LookAt(const Screen& screen, int row, int column) {
  const Cell cell = screen[row * kColumns + column];
  // The low four bits are the ink, the next three the paper. Attribute 0xF0 gives ink 0 on paper
  // 7, the same as 0x70.
  Look look{cell.character, static_cast<uint8_t>(cell.attribute & 0x0F),
            static_cast<uint8_t>((cell.attribute >> 4) & 0x07)};
  if (look.glyph == 0x00 || look.glyph == 0xFF) look.glyph = ' ';
  // Nothing of a block's own paper shows, so red blocks on differing papers still join into one
  // run.
  if (look.block()) look.paper = look.ink;
  return look;
}

std::string Colour(uint8_t pc_colour) {
  char text[8];
  // The mask keeps the index in 0..15, and "#", six digits and the closing null fill the eight
  // bytes exactly.
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(kPcColours[pc_colour & 0x0F]));
  return text;
}

std::vector<Run> RunsOf(const Screen& screen, int row) {
  std::vector<Run> runs;
  for (int column = 0; column < kColumns; ++column) {
    const Look look = LookAt(screen, row, column);
    const uint8_t ink = look.blank() ? kNoInk : look.ink;
    if (!runs.empty()) {
      Run& run = runs.back();
      // The cell to the left belongs to the last run, and all cells of a run are of one kind.
      // Without this test a red block would merge with a blank on red paper, as the blank fits any
      // ink.
      const bool same_kind = LookAt(screen, row, column - 1).block() == look.block();
      if (run.paper == look.paper && same_kind &&
          (ink == kNoInk || run.ink == kNoInk || run.ink == ink)) {
        run.last = column;
        // A run that began with blanks takes the ink of its first glyph. On one paper, blank,
        // yellow A, blank, green B gives cells 0..2 in ink 14 and a new run from 3.
        if (run.ink == kNoInk) run.ink = ink;
        continue;
      }
    }
    runs.push_back({column, column, ink, look.paper});
  }
  return runs;
}

std::vector<Stroke> StrokesOf(uint8_t glyph) {
  enum : uint8_t { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };
  static constexpr struct {
    uint8_t glyph, arms;
  } kLines[] = {
      {0xB3, kUp | kDown},          {0xB4, kUp | kDown | kLeft},  {0xBF, kDown | kLeft},
      {0xC0, kUp | kRight},         {0xC1, kUp | kLeft | kRight}, {0xC2, kDown | kLeft | kRight},
      {0xC3, kUp | kDown | kRight}, {0xC4, kLeft | kRight},       {0xC5, kUp | kDown | kLeft | kRight},
      {0xD9, kUp | kLeft},          {0xDA, kDown | kRight},
  };
  constexpr int kX = 3, kY = 7;  // where the strokes cross
  for (const auto& line : kLines) {
    if (line.glyph != glyph) continue;
    std::vector<Stroke> strokes;
    if (line.arms & (kUp | kDown)) {
      const int top = line.arms & kUp ? 0 : kY;
      // An arm that is missing ends the stroke just past the crossing, so that both strokes cover
      // it. 0xC0 (up and right) gives {3, 0, 1, 8} and {3, 7, 5, 1}.
      const int bottom = line.arms & kDown ? kCellUnitsHigh : kY + 1;
      strokes.push_back({kX, top, 1, bottom - top});
    }
    if (line.arms & (kLeft | kRight)) {
      const int left = line.arms & kLeft ? 0 : kX;
      const int right = line.arms & kRight ? kCellUnitsWide : kX + 1;
      strokes.push_back({left, kY, right - left, 1});
    }
    return strokes;
  }
  return {};
}

std::string RowText(const Screen& screen, int row, int first, int last) {
  std::string cp437;
  for (int column = first; column <= last; ++column)
    cp437 += static_cast<char>(LookAt(screen, row, column).glyph);
  return XmlText(cp437);
}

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
        // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative.
        out += console::Cp437ToUtf8(static_cast<uint8_t>(c));
    }
  }
  return out;
}

}  // namespace print

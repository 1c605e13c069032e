// The HTML page and the SVG picture of a screen: what a cell becomes, that a
// bar is drawn without a break, and that no byte of a screen or title can
// break the markup.
#include "print/web_print.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/test_screens.h"

namespace print {
namespace {

using console::Attribute;
using console::BlankScreen;
using console::Put;
using console::Screen;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The code points of UTF-8 text; -1 for a byte that starts none.
std::vector<long> CodePoints(const std::string& utf8) {
  std::vector<long> out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = utf8[i];
    const int length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || i + length > utf8.size()) return {-1};
    long cp = length == 1 ? c : length == 2 ? c & 0x1F : c & 0x0F;
    for (int k = 1; k < length; ++k) cp = cp << 6 | (utf8[i + k] & 0x3F);
    out.push_back(cp);
    i += length;
  }
  return out;
}

TEST(XmlTextTest, EscapesMarkupAndGivesEveryByteAGlyph) {
  const struct {
    std::string cp437, want;
  } cases[] = {
      {"10-01-90", "10-01-90"},
      {"<a&b>", "&lt;a&amp;b&gt;"},
      {"\"'", "&quot;&#39;"},
      {std::string("\x00\x01\x1B\x7F\xFF", 5), " \u263a\u2190\u2302 "},
      {"\xDB\xB3\x82", "\u2588\u2502\u00e9"},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlText(c.cp437), c.want) << c.cp437;

  // Every byte is a character XML allows (tab, line ends, or 0x20 and up)
  // and none is markup.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string text = XmlText(all);
  for (const long cp : CodePoints(text)) {
    EXPECT_GE(cp, 0x20) << "code point " << cp;
    EXPECT_TRUE(cp < 0x7F || cp >= 0xA0) << "code point " << cp;
  }
  EXPECT_EQ(text.find_first_of("<>\""), std::string::npos);
  EXPECT_EQ(Count(text, "&"), 5u);  // the five references
}

// Blue paper with yellow text, a red bar three rows high over black, a
// green block beside it in the last row, and a hostile title.
Screen Sample() {
  Screen s = BlankScreen();
  Put(s, 1, 1, "Ab", Attribute(14, 1));
  Put(s, 3, 1, "  ", Attribute(7, 1));
  for (int row = 10; row <= 12; ++row) Put(s, 5, row, "\xDB\xDB", Attribute(4, 0));
  Put(s, 7, 12, "\xDB", Attribute(10, 0));
  Put(s, 1, 25, "<&>", Attribute(0, 7 + 8));  // the blink bit: grey paper
  return s;
}

const char kTitle[] = "<b>\x01&";

TEST(PrintHtmlTest, RowsAreRunsOfCellsAtTheirWidths) {
  const std::string page = PrintHtml(Sample(), kTitle);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n", 0), 0u);
  EXPECT_NE(page.find("<title>&lt;b&gt;\u263a&amp;</title>"), std::string::npos);
  // Blanks join the run of the text before them; the paper ends it.
  EXPECT_NE(page.find("<div><span class=\"b1 f14\" style=\"width: 5cqw\">Ab  </span>"
                      "<span class=\"b0\" style=\"width: 95cqw\">"),
            std::string::npos);
  // A full block is a cell of its colour.
  EXPECT_NE(page.find("<span class=\"b0\" style=\"width: 5cqw\">&nbsp;&nbsp;&nbsp;&nbsp;</span>"
                      "<span class=\"b4 f4\" style=\"width: 2.5cqw\">\u2588\u2588</span>"
                      "<span class=\"b10 f10\" style=\"width: 1.25cqw\">\u2588</span>"),
            std::string::npos);
  EXPECT_NE(page.find("<span class=\"b7 f0\" style=\"width: 3.75cqw\">&lt;&amp;&gt;</span>"),
            std::string::npos);
  EXPECT_NE(page.find(".b4 { background: #aa0000; }"), std::string::npos);
  EXPECT_NE(page.find(".f14 { color: #ffff55; }"), std::string::npos);

  // 25 rows, each of 80 cells: the run widths add up to 100 per cent.
  int rows = 0;
  for (size_t at = page.find("<div><span"); at != std::string::npos;
       at = page.find("<div><span", at + 1)) {
    const std::string row = page.substr(at, page.find("</div>\n", at) - at);
    double sum = 0;
    for (size_t w = row.find("width: "); w != std::string::npos; w = row.find("width: ", w + 1))
      sum += std::stod(row.substr(w + 7));
    EXPECT_DOUBLE_EQ(sum, 100.0) << "row " << rows + 1;
    ++rows;
  }
  EXPECT_EQ(rows, 25);
  EXPECT_EQ(page.find("http"), std::string::npos) << "nothing is fetched";
}

TEST(PrintSvgTest, BarsAreRectanglesAndGlyphsStandInTheirCells) {
  const std::string picture = PrintSvg(Sample(), kTitle);
  EXPECT_EQ(picture.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"400\" "
                          "viewBox=\"0 0 640 400\">\n<title>&lt;b&gt;\u263a&amp;</title>\n",
                          0),
            0u);
  // The bar is one rectangle three rows high; the green block beside it
  // another; the blue paper of row 1 a third.
  EXPECT_NE(picture.find("<rect x=\"32\" y=\"144\" width=\"16\" height=\"48\" fill=\"#aa0000\"/>"),
            std::string::npos);
  EXPECT_NE(picture.find("<rect x=\"48\" y=\"176\" width=\"8\" height=\"16\" fill=\"#55ff55\"/>"),
            std::string::npos);
  EXPECT_NE(picture.find("<rect x=\"0\" y=\"0\" width=\"32\" height=\"16\" fill=\"#0000aa\"/>"),
            std::string::npos);
  EXPECT_EQ(Count(picture, "<rect "), 5u) << "the black screen, 3 above, the grey of row 25";
  // Each glyph a text element of its own, centred in its cell, in its
  // run's ink; no text for blanks or blocks.
  EXPECT_NE(picture.find("<g fill=\"#ffff55\"><text x=\"4\" y=\"12\">A</text>"
                         "<text x=\"12\" y=\"12\">b</text></g>"),
            std::string::npos);
  EXPECT_NE(picture.find("<g fill=\"#000000\"><text x=\"4\" y=\"396\">&lt;</text>"
                         "<text x=\"12\" y=\"396\">&amp;</text>"
                         "<text x=\"20\" y=\"396\">&gt;</text></g>"),
            std::string::npos);
  EXPECT_EQ(Count(picture, "<text "), 5u);
  EXPECT_EQ(picture.find("\u2588"), std::string::npos);
  EXPECT_NE(picture.find("text-anchor=\"middle\""), std::string::npos);
}

TEST(PrintSvgTest, TextSplitsAtInkAndEveryGlyphHasItsCell) {
  Screen s = BlankScreen();
  Put(s, 3, 2, "a b", Attribute(7, 0));
  Put(s, 6, 2, "c", Attribute(12, 0));
  Put(s, 7, 2,
      "\xDB"
      "d",
      Attribute(12, 0));
  // A whole row of glyphs: the last one still in column 80.
  Put(s, 1, 3, std::string(80, 'W'), Attribute(15, 0));
  const std::string picture = PrintSvg(s, "t");
  // The inner blank has no element, and takes no place from the glyphs.
  EXPECT_NE(picture.find("<g fill=\"#aaaaaa\"><text x=\"20\" y=\"28\">a</text>"
                         "<text x=\"36\" y=\"28\">b</text></g>"),
            std::string::npos);
  EXPECT_NE(picture.find("<g fill=\"#ff5555\"><text x=\"44\" y=\"28\">c</text></g>"),
            std::string::npos);
  EXPECT_NE(picture.find("<g fill=\"#ff5555\"><text x=\"60\" y=\"28\">d</text></g>"),
            std::string::npos);
  EXPECT_NE(picture.find("<rect x=\"48\" y=\"16\" width=\"8\" height=\"16\" fill=\"#ff5555\"/>"),
            std::string::npos);
  EXPECT_NE(picture.find("<text x=\"636\" y=\"44\">W</text></g>"), std::string::npos);
  EXPECT_EQ(Count(picture, "<text "), 4u + 80u);
}

TEST(PrintSvgTest, LightLinesAreStrokesThatMeetTheirNeighbours) {
  // An axis of two rows, its corner and a line to the right, in green; a
  // double line (no light line) stays a glyph.
  Screen s = BlankScreen();
  Put(s, 4, 2, "\xB3", Attribute(2, 0));
  Put(s, 4, 3, "\xB3", Attribute(2, 0));
  Put(s, 4, 4, "\xC0\xC4", Attribute(2, 0));
  Put(s, 4, 5, "\xCD", Attribute(2, 0));
  const std::string picture = PrintSvg(s, "t");
  const char* const want[] = {
      // Each row's vertical stroke reaches both edges of its cell...
      "<rect x=\"27\" y=\"16\" width=\"1\" height=\"16\" fill=\"#00aa00\"/>",
      "<rect x=\"27\" y=\"32\" width=\"1\" height=\"16\" fill=\"#00aa00\"/>",
      // ...the corner's reaches the top and the horizontal one...
      "<rect x=\"27\" y=\"48\" width=\"1\" height=\"8\" fill=\"#00aa00\"/>",
      "<rect x=\"27\" y=\"55\" width=\"5\" height=\"1\" fill=\"#00aa00\"/>",
      // ...which goes on into the next cell's at the same height.
      "<rect x=\"32\" y=\"55\" width=\"8\" height=\"1\" fill=\"#00aa00\"/>",
  };
  for (const char* rect : want) EXPECT_NE(picture.find(rect), std::string::npos) << rect;
  EXPECT_EQ(Count(picture, "<rect "), 1u + 5u);
  EXPECT_EQ(Count(picture, "<text "), 1u);
  EXPECT_NE(picture.find(">\u2550</text>"), std::string::npos);
}

}  // namespace
}  // namespace print

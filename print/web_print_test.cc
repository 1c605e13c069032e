// The HTML page and the SVG picture of a screen: what a cell becomes, that a
// bar is drawn without a break, and that no byte of a screen or title can
// break the markup.
#include "print/web_print.h"

#include <gtest/gtest.h>

#include <string>

#include "print/text_print.h"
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

// The figures of hour h: h minutes, h per cent, but 900 minutes at 05:00.
HourFigures Figures() {
  HourFigures hours{};
  for (int h = 0; h < 24; ++h) hours[h] = {h == 5 ? 900 : h, h};
  return hours;
}

// The text of a page's <pre>: its tags gone and its references read.
std::string PreText(const std::string& page) {
  const size_t from = page.find("<pre>") + 5;
  const std::string pre = page.substr(from, page.find("</pre>") - from);
  std::string text;
  for (size_t i = 0; i < pre.size(); ++i) {
    if (pre[i] == '<') {
      i = pre.find('>', i);
      continue;
    }
    text += pre[i];
  }
  const struct {
    const char *reference, *character;
  } references[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& r : references) {
    for (size_t at = text.find(r.reference); at != std::string::npos;
         at = text.find(r.reference, at + 1))
      text.replace(at, std::string(r.reference).size(), r.character);
  }
  return text;
}

TEST(PrintHtmlTest, TextIsTheTextPrintAndCellsAreBoxesOfFixedSize) {
  Screen s = Sample();
  Put(s, 4, 2, "\xB3", Attribute(2, 0));
  Put(s, 4, 3, "\xC0\xC4", Attribute(2, 0));
  const std::string page = PrintHtml(s, kTitle, Figures());
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n", 0), 0u);
  EXPECT_NE(page.find("<title>&lt;b&gt;\u263a&amp;</title>"), std::string::npos);
  EXPECT_NE(page.find("<div class=\"screen\" role=\"img\" aria-label=\"&lt;b&gt;\u263a&amp;\">"),
            std::string::npos);
  // With no style at all the page reads as the text print.
  EXPECT_EQ(PreText(page), PrintScreen(s, TextForm::kText));

  const struct {
    const char* what;
    std::string html;
  } boxes[] = {
      // A glyph is a cell of its own; blanks after the last glyph are a box
      // of their paper with no text.
      {"row 1", "<pre><span class=\"b1 f14\">A</span><span class=\"b1 f14\">b</span>"
                "<span class=\"b1\" style=\"width: 1.25em\"><wbr></span>\n"},
      // Blanks before a glyph are one box of them; full blocks of one
      // colour one box of it.
      {"row 12", "\n<span class=\"b0\" style=\"width: 2.5em\">    </span>"
                 "<span class=\"b4 f4\" style=\"width: 1.25em\">\u2588\u2588</span>"
                 "<span class=\"b10 f10\">\u2588</span>\n"},
      {"row 25", "\n<span class=\"b7 f0\">&lt;</span><span class=\"b7 f0\">&amp;</span>"
                 "<span class=\"b7 f0\">&gt;</span>\n</pre>"},
      // A light line keeps its glyph, drawn by the strokes of its class.
      {"the axis", "<span class=\"b0 f2 ln l179\">\u2502</span>\n"},
      {"the corner", "<span class=\"b0 f2 ln l192\">\u2514</span>"
                     "<span class=\"b0 f2 ln l196\">\u2500</span>\n"},
      {"a vertical stroke", ".l179::before { left: 0.234375em; top: 0em; width: 0; "
                            "height: 1.25em; border-left-width: 0.078125em; }"},
      {"a corner's horizontal", ".l192::after { left: 0.234375em; top: 0.546875em; height: 0; "
                                "width: 0.390625em; border-top-width: 0.078125em; }"},
      {"the strokes' ink", ".f2::before, .f2::after { border-color: #00aa00; }"},
      // A row of black blanks still has a box, that makes it a row high;
      // the pre's own lines take no height.
      {"a blank row", "\n<span class=\"b0\" style=\"width: 50em\"><wbr></span>\n"},
      {"the pre's lines", "line-height: 0;"},
      {"the cell", "width: 0.625em; height: 1.25em; line-height: 1.25em;"},
      {"the screen", "width: 50em; height: 31.25em;"},
      {"the scale", "font-size: 19.2px; font-size: 2vw; font-size: min(2vw, 3.2vh);"},
      {"a colour", ".b4 { background: #aa0000; }"},
  };
  for (const auto& box : boxes) EXPECT_NE(page.find(box.html), std::string::npos) << box.what;
  EXPECT_EQ(page.find("http"), std::string::npos) << "nothing is fetched";
  EXPECT_EQ(page.find("cq"), std::string::npos) << "no container units";
}

TEST(PrintHtmlTest, TheHoursAreATableForScreenReaders) {
  const std::string page = PrintHtml(Sample(), kTitle, Figures());
  EXPECT_NE(page.find("<div class=\"hours\">\n<table>\n<caption>&lt;b&gt;\u263a&amp;</caption>\n"
                      "<thead><tr><th scope=\"col\">Hour</th><th scope=\"col\">Minutes</th>"
                      "<th scope=\"col\">Per cent</th></tr></thead>\n<tbody>\n"
                      "<tr><th scope=\"row\">00:00</th><td>0</td><td>0</td></tr>\n"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><th scope=\"row\">05:00</th><td>900</td><td>5</td></tr>\n"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><th scope=\"row\">23:00</th><td>23</td><td>23</td></tr>\n"
                      "</tbody>\n</table>\n</div>\n</body>"),
            std::string::npos);
  EXPECT_EQ(Count(page, "<tr><th scope=\"row\">"), 24u);
  // Out of sight, not out of the page: clipped, not display: none.
  EXPECT_NE(page.find(".hours { position: absolute; width: 1px; height: 1px;"), std::string::npos);
  EXPECT_EQ(page.find("display: none"), std::string::npos);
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

#include "usagelog/text.h"

#include <gtest/gtest.h>

#include <string>

namespace usagelog {
namespace {

TEST(TextTest, FirstAndLastCharsTakeTheWholeTextWhenShorter) {
  struct Case {
    std::string text;
    int n;
    std::string first;
    std::string last;
  };
  const Case cases[] = {
      {"10-15-90", 2, "10", "90"},
      {"10-15-90", 5, "10-15", "15-90"},
      {"1-15-90", 5, "1-15-", "15-90"},
      {"abc", 5, "abc", "abc"},
      {"abc", 3, "abc", "abc"},
      {"", 2, "", ""},
      {"abc", 0, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstChars(c.text, c.n), c.first) << '"' << c.text << "\" n=" << c.n;
    EXPECT_EQ(LastChars(c.text, c.n), c.last) << '"' << c.text << "\" n=" << c.n;
  }
}

TEST(TextTest, DecimalTextHasNoBlanksAndAMinusWhenNegative) {
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(7), "7");
  EXPECT_EQ(DecimalText(1095), "1095");
  EXPECT_EQ(DecimalText(-5), "-5");
  EXPECT_EQ(DecimalText(-32768), "-32768");
}

TEST(TextTest, TextToNumber) {
  struct Case {
    std::string text;
    int16_t value;
  };
  const Case cases[] = {
      {"15", 15},
      {"07", 7},
      {"  42", 42},
      {"+9", 9},
      {"-9", -9},
      {"  -12", -12},
      {"$ff", 255},
      {"$FF", 255},
      {"$aB", 171},
      {"-$10", -16},
      {"$FFFF", -1},
      {"$8000", -32768},
      {"32767", 32767},
      {"-32768", -32768},
      {"65535", -1},
      {"70000", 4464},      // 70000 mod 65536
      {"$12345", 0x2345},   // only the low 16 bits stay
      {"", 0},
      {"   ", 0},
      {"-", 0},
      {"+", 0},
      {"$", 0},
      {"-$", 0},
      {"7 ", 0},            // a blank after the digits
      {"1-", 0},            // a digit followed by "-"
      {"- 5", 0},           // a blank after the sign
      {"+-1", 0},
      {"$-1", 0},
      {"XX", 0},
      {"1a", 0},            // a hexadecimal digit without "$"
      {"$fg", 0},
      {"0x1f", 0},
      {"\t5", 0},           // only blanks are skipped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace usagelog

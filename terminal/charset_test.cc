/*
 * Checks that each charset's name parses back to it, that near misses are refused, and which
 * codesets select UTF-8 rather than the VT100 set.
 */
#include "terminal/charset.h"

#include <gtest/gtest.h>

namespace terminal {

namespace {

TEST(CharsetTest, NamesAreReadBackAndOthersRefused) {
  for (Charset c : {Charset::kUtf8, Charset::kCp437, Charset::kVt100, Charset::kAscii})
    EXPECT_EQ(ParseCharset(CharsetName(c)), c) << CharsetName(c);
  // Names match exactly: case, a hyphen or a trailing space is enough to refuse. Only
  // CharsetForCodeset folds spellings, taking "UTF8" and "utf_8" alike.
  for (const char* name : {"", "UTF8", "utf-8", "cp437 ", "vt", "latin1", "ASCII", "us-ascii"})
    EXPECT_FALSE(ParseCharset(name).has_value()) << '"' << name << '"';
}

TEST(CharsetTest, OnlyAUtf8CodesetMeansUtf8) {
  const struct {
    const char* codeset;
    Charset want;
  } cases[] = {
      {"UTF-8", Charset::kUtf8},          {"utf8", Charset::kUtf8},
      {"UTF8", Charset::kUtf8},           {"utf_8", Charset::kUtf8},
      {"ANSI_X3.4-1968", Charset::kVt100}, {"ISO-8859-1", Charset::kVt100},
      {"", Charset::kVt100},              {"UTF-16", Charset::kVt100},
      {"CP437", Charset::kVt100},
  };
  for (const auto& c : cases) EXPECT_EQ(CharsetForCodeset(c.codeset), c.want) << c.codeset;
}

}  // namespace
}  // namespace terminal

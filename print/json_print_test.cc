// The JSON print's strings.
#include "print/json_print.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace print {
namespace {

TEST(JsonStringTest, EscapesQuotesBackslashesAndControls) {
  const std::pair<std::string, std::string> cases[] = {
      {"10-01-90", "\"10-01-90\""},
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\x01\n\x1f\x7f", 4), "\"\\u0001\\u000a\\u001f\\u007f\""},
      {"\xe2\x98\xba\xc3\xa9", "\"\xe2\x98\xba\xc3\xa9\""},  // UTF-8 passes through
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(JsonString(text), json) << text;
}

}  // namespace
}  // namespace print

// getopt_long's reading and the refusals made of it, with tables of options
// that share beginnings (the program's own options share none).
#include "app/argument_reader.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Here v stands alone and o needs a value, so "-vofile" reads as v and then o with "file".
constexpr char kShort[] = "vo:";
// "print" both is a whole name and begins "printer", so the exact name must win while "--pri"
// stays ambiguous. The two spellings of colour agree in everything but the name, so "--col" is not
// ambiguous.
constexpr option kLong[] = {
    {"print", optional_argument, nullptr, 1},
    {"printer", required_argument, nullptr, 2},
    {"prefix", no_argument, nullptr, 3},
    {"color", no_argument, nullptr, 'c'},
    {"colour", no_argument, nullptr, 'c'},  // the same option, spelled twice
    {"verbose", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};

struct Case {
  std::vector<std::string> arguments;
  std::string read;  // each option as "id" or "id=value", or the error
};

// An error hides the options read before it: "-v file -v" yields only the message, though the
// first v was read.
std::string Describe(const ReadArguments& r) {
  if (!r.error.empty()) return r.error;
  std::string out;
  for (const ReadOption& o : r.options) {
    if (!out.empty()) out += " ";
    // Ids print as decimal numbers, so 'v' shows as 118, 'o' as 111 and 'c' as 99.
    out += std::to_string(o.id) + (o.value ? "=" + *o.value : "");
  }
  return out;
}

TEST(ReadArgumentListTest, ReadsOptionsAndExplainsRefusals) {
  const Case cases[] = {
      {{}, ""},
      {{"--print", "--printer", "x", "--print=y"}, "1 2=x 1=y"},
      {{"--pre", "--print=z"}, "3 1=z"},
      {{"--col", "--colo", "--colour"}, "99 99 99"},
      {{"-vofile", "-o", "-v"}, "118 111=file 111=-v"},
      {{"--verb", "--", "-v"}, "unexpected argument '-v'"},
      {{"--pri"}, "option '--pri' is ambiguous; possibilities: '--print' '--printer'"},
      {{"--p", "x"}, "option '--p' is ambiguous; possibilities: '--print' '--printer' '--prefix'"},
      {{"--pref=1"}, "option '--prefix' takes no argument"},
      {{"--printer"}, "option '--printer' requires an argument"},
      {{"-vo"}, "option '-o' requires an argument"},
      {{"-vq"}, "unknown option '-q'"},
      {{"--colors"}, "unknown option '--colors'"},
      {{"-v", "file", "-v"}, "unexpected argument 'file'"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.arguments) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    // All cases share getopt's globals in one process, so a case that follows a refusal also
    // relies on the reader starting afresh.
    EXPECT_EQ(Describe(ReadArgumentList(c.arguments, kShort, kLong)), c.read);
  }
}

}  // namespace
}  // namespace app

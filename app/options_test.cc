// The command line read into options: a table of argument lists.
#include "app/options.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace app {
namespace {

using Action = Options::Action;
using terminal::Charset;

// Checks the command line by running literal argument lists through ParseOptions, and checks the
// usage text and messages against the tables of formats, charsets and options. A Case holds one
// list with the result it must give; its defaults are those of an Options nobody has changed, so a
// row stops at the last field it needs. FormatNames, CharsetNames and Listed build the expected
// lists of values apart from the code under test, and ColumnOptions reads the option names back
// out of the usage text for comparison with OptionNames.
struct Case {
  std::vector<std::string> arguments;
  Action action;
  std::optional<std::string> directory = std::nullopt;
  print::Format format = print::Format::kText;
  std::optional<Charset> charset = std::nullopt;
  std::string error = "";  // a part of the message, for usage errors
  bool follow = false;
};

// The brackets show where each argument begins and ends: {"-C", "logs"} gives "[-C][logs]", while
// {"--directory=a b"} stays one pair. The empty list gives an empty string.
std::string Joined(const std::vector<std::string>& arguments) {
  std::string out;
  for (const auto& a : arguments) out += "[" + a + "]";
  return out;
}

// Each row is parsed on its own and compared field by field. In "-hCd", for instance, h takes no
// value, so the bundle goes on to C, which takes the remaining "d"; help decides the action, yet
// the directory is still stored.
TEST(ParseOptionsTest, ArgumentListsGiveTheirActionsAndValues) {
  // The rows are filled by position, so one that sets the charset must spell out directory and
  // format first, and a new field of Case belongs at its end. In rows for usage errors the fields
  // between the action and the message are fillers that nothing compares.
  const Case cases[] = {
      {{}, Action::kRun},
      {{"-h"}, Action::kHelp},
      {{"--help"}, Action::kHelp},
      {{"--version"}, Action::kVersion},
      {{"--version", "--help"}, Action::kHelp},
      {{"-C", "logs"}, Action::kRun, "logs"},
      {{"-Clogs"}, Action::kRun, "logs"},
      {{"--directory=a b"}, Action::kRun, "a b"},
      {{"--directory", "x", "-C", "y"}, Action::kRun, "y"},
      {{"--directory="}, Action::kRun, ""},
      {{"-C", "--print"}, Action::kRun, "--print"},
      {{"--print"}, Action::kPrint},
      {{"--print=text"}, Action::kPrint},
      {{"--print=ansi"}, Action::kPrint, std::nullopt, print::Format::kAnsi},
      {{"--print=ans"}, Action::kPrint, std::nullopt, print::Format::kAns},
      {{"--print=json", "-C", "d"}, Action::kPrint, "d", print::Format::kJson},
      {{"--print=json", "--print"}, Action::kPrint, std::nullopt, print::Format::kJson},
      {{"--print=html"}, Action::kPrint, std::nullopt, print::Format::kHtml},
      {{"--print=svg"}, Action::kPrint, std::nullopt, print::Format::kSvg},
      {{"--charset=cp437"}, Action::kRun, std::nullopt, print::Format::kText, Charset::kCp437},
      {{"--charset", "vt100"}, Action::kRun, std::nullopt, print::Format::kText, Charset::kVt100},
      {{"--charset=ascii"}, Action::kRun, std::nullopt, print::Format::kText, Charset::kAscii},
      {{"--charset=utf8", "--print"}, Action::kPrint, std::nullopt, print::Format::kText, Charset::kUtf8},
      {{"--"}, Action::kRun},
      {{"-C", "-h"}, Action::kRun, "-h"},
      {{"-hCd"}, Action::kHelp, "d"},
      // Long options shortened to a beginning only they have.
      {{"--h"}, Action::kHelp},
      {{"--ver"}, Action::kVersion},
      {{"--dir=logs"}, Action::kRun, "logs"},
      {{"--d", "logs"}, Action::kRun, "logs"},
      {{"--pr"}, Action::kPrint},
      {{"--door=DOOR32.SYS"}, Action::kDoor},
      {{"--do", "d.sys", "--idle-limit=0"}, Action::kDoor},
      {{"--p=ansi"}, Action::kPrint, std::nullopt, print::Format::kAnsi},
      {{"--char", "cp437"}, Action::kRun, std::nullopt, print::Format::kText, Charset::kCp437},
      {{"-f"}, Action::kRun, std::nullopt, print::Format::kText, std::nullopt, "", true},
      {{"--follow", "-C", "d"}, Action::kRun, "d", print::Format::kText, std::nullopt, "", true},
      {{"-fCd"}, Action::kRun, "d", print::Format::kText, std::nullopt, "", true},
      {{"--fo"}, Action::kRun, std::nullopt, print::Format::kText, std::nullopt, "", true},
      // Usage errors, also next to --help.
      {{"--print", "json"}, Action::kUsageError, std::nullopt, print::Format::kJson, std::nullopt,
       "unexpected argument 'json'"},
      {{"--print=xml"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt,
       "unknown print format 'xml' ("},
      {{"--print="}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "format ''"},
      {{"--charset=latin1"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt,
       "unknown charset 'latin1' ("},
      {{"--charset"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt,
       "'--charset' requires"},
      {{"-C"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "'-C' requires"},
      {{"--directory"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt,
       "'--directory' requires"},
      {{"--door=x", "--print"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt,
       "cannot be given together"},
      {{"--door="}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt,
       "needs the drop file"},
      {{"--idle-limit=1441"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt,
       "idle limit '1441'"},
      {{"--idle-limit=-1"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt,
       "idle limit '-1'"},
      {{"--help=1"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "no argument"},
      {{"--version=2"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "no argument"},
      {{"--follow=yes"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "no argument"},
      {{"-x"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "'-x'"},
      {{"-hx"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "'-x'"},
      {{"--helpme"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "'--helpme'"},
      {{"--help", "extra"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "'extra'"},
      {{"TIMELOG.BBS"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "'TIMELOG.BBS'"},
      {{"-"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "'-'"},
      {{"--", "--help"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "'--help'"},
      // Shortened: the message names the option in full.
      {{"--dir"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt,
       "option '--directory' requires an argument"},
      {{"--he=1"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt,
       "option '--help' takes no argument"},
      {{"--printer"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt,
       "unknown option '--printer'"},
      {{"--=x"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "unknown option '--=x'"},
      {{"--pr=htm"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "format 'htm'"},
      // The first error in the order of the arguments is the one told.
      {{"--charset=latin1", "--bogus"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt,
       "unknown charset 'latin1'"},
      {{"--bogus", "--charset=latin1"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt,
       "unknown option '--bogus'"},
      {{"-x", "extra"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt, "'-x'"},
      {{"extra", "-x"}, Action::kUsageError, std::nullopt, print::Format::kText, std::nullopt,
       "unexpected argument 'extra'"},
  };
  for (const Case& c : cases) {
    // Names the argument list in every failure below, since all rows share the same expectations.
    SCOPED_TRACE(Joined(c.arguments));
    const Options o = ParseOptions(c.arguments);
    EXPECT_EQ(o.action, c.action);
    if (c.action == Action::kUsageError) {
      // Only a part is looked for, as the rest of a message may list a table's values. An empty
      // part would be found in any message, so each usage-error row has to give some text.
      EXPECT_NE(o.error.find(c.error), std::string::npos) << o.error;
      // The values are not compared after an error, because options taken before it keep theirs:
      // "--door=x --print" is refused with door already set.
      continue;
    }
    EXPECT_EQ(o.error, "");
    // Comparing optionals tells "not given" from "given empty": "--directory=" must yield a set,
    // empty string, and a plain "-h" must yield nullopt.
    EXPECT_EQ(o.directory, c.directory);
    EXPECT_EQ(o.format, c.format);
    // Without --charset this must stay unset, as the parser leaves the choice by locale to others.
    EXPECT_EQ(o.charset, c.charset);
    EXPECT_EQ(o.follow, c.follow);
  }
}

// getopt keeps its place in global variables, so one reading could disturb the next. The lists
// here are chosen so that something left over would change the following result.
TEST(ParseOptionsTest, EachReadingStartsAfresh) {
  // An error in the middle of a bundle leaves getopt inside it.
  ASSERT_EQ(ParseOptions({"-xh"}).action, Action::kUsageError);
  // If the "h" of the bundle above were still pending, this reading could end as kHelp or miss its
  // directory.
  const Options next = ParseOptions({"-C", "d"});
  EXPECT_EQ(next.action, Action::kRun);
  EXPECT_EQ(next.directory, "d");
  // Here h is accepted before x is refused; the error still outranks the help that was asked for.
  EXPECT_EQ(ParseOptions({"-hx"}).action, Action::kUsageError);
  // An empty list must give the plain run, with neither the help nor the error of the reading
  // before.
  EXPECT_EQ(ParseOptions({}).action, Action::kRun);
}

// The names --print takes and the names --charset takes, from their tables.
std::vector<std::string> FormatNames() {
  // The table's order is kept, because the messages and the usage list the names in that order.
  std::vector<std::string> names;
  for (const print::FormatName& f : print::kFormats) names.emplace_back(f.name);
  return names;
}

// options.cc has a function of this name too, but both are in unnamed namespaces, so they are
// separate and do not clash when linked.
std::vector<std::string> CharsetNames() {
  std::vector<std::string> names;
  for (const Charset charset : terminal::kCharsets) names.emplace_back(terminal::CharsetName(charset));
  return names;
}

// "a, b or c", as the usage and the messages list values.
std::string Listed(const std::vector<std::string>& names) {
  // Repeats the joining rule of options.cc, whose own functions cannot be reached from here; a
  // change of wording there has to be made here as well. No names give an empty string and a
  // single name stands alone.
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    // With four names, i = 1 and 2 put ", " in front and i = 3 puts " or ".
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

// The loops run over the tables themselves, so a format or charset added there is tested without a
// new row.
TEST(ParseOptionsTest, EveryFormatAndCharsetOfTheTablesIsTaken) {
  for (const print::FormatName& f : print::kFormats) {
    SCOPED_TRACE(f.name);
    // The shortened spelling has to pass its value on too: "--pr=json" must do what "--print=json"
    // does.
    for (const char* option : {"--print=", "--pr="}) {
      const Options o = ParseOptions({option + std::string(f.name)});
      EXPECT_EQ(o.action, Action::kPrint) << o.error;
      EXPECT_EQ(o.format, f.format);
    }
  }
  for (const Charset charset : terminal::kCharsets) {
    const std::string name(terminal::CharsetName(charset));
    SCOPED_TRACE(name);
    // The charset's value stands as an argument of its own, which a required value may do. The
    // "--print" after it must still be read as an option, with no value.
    const Options o = ParseOptions({"--charset", name, "--print"});
    EXPECT_EQ(o.action, Action::kPrint) << o.error;
    // An unset optional is unequal to every charset, so this also fails when the option was
    // ignored.
    EXPECT_EQ(o.charset, charset);
  }
}

// The expected lists are searched for with the text on both sides of them, so a name missing,
// added or out of order at either end is noticed as well.
TEST(ParseOptionsTest, UsageAndRefusalsListTheTablesValues) {
  const std::string formats = Listed(FormatNames());
  const std::string charsets = Listed(CharsetNames());
  // The parentheses belong to the message and mark both ends of the list.
  EXPECT_NE(ParseOptions({"--print=xml"}).error.find("(" + formats + ")"), std::string::npos)
      << ParseOptions({"--print=xml"}).error;
  EXPECT_NE(ParseOptions({"--charset=latin1"}).error.find("(" + charsets + ")"), std::string::npos)
      << ParseOptions({"--charset=latin1"}).error;
  const std::string usage = UsageText();
  // The newline at the end requires the whole list to stand on one line of the usage.
  EXPECT_NE(usage.find("FORMAT is " + formats + "\n"), std::string::npos) << usage;
  EXPECT_NE(usage.find("what the terminal reads: " + charsets + "\n"), std::string::npos) << usage;
}

// The options a line of the usage's option column names: "-C" and
// "--directory" of "  -C, --directory=DIR     change to DIR first".
std::vector<std::string> ColumnOptions(const std::string& line) {
  std::vector<std::string> names;
  size_t at = line.find_first_not_of(' ');
  // Option lines are indented, so a dash or text at column 0 does not count, and a blank line
  // gives npos. The npos test has to come before line[at] is read. Continuation lines drop out
  // because they begin with something other than a dash.
  if (at == 0 || at == std::string::npos || line[at] != '-') return names;
  // A single dash means that a letter comes first, and perhaps a long name after it.
  if (line.compare(at, 2, "--") != 0) {
    names.push_back(line.substr(at, 2));
    // In "  -C, --directory=DIR" the letter's dash is at 2, the search starts at 5 and finds the
    // long name at 6.
    at = line.find_first_not_of(' ', at + 3);  // past "-C,"
    // A letter without a long name beside it is returned alone.
    if (at == std::string::npos || line.compare(at, 2, "--") != 0) return names;
  }
  // The name ends at "=", "[" or a blank, so "--print[=FORMAT]" gives "--print". When none of them
  // follows, the length is huge and substr stops at the end of the line.
  names.push_back(line.substr(at, line.find_first_of("=[ ", at) - at));
  return names;
}

// The usage's option column names exactly the options of the table getopt
// reads.
TEST(ParseOptionsTest, UsageNamesEveryOptionOfTheTable) {
  std::set<std::string> shown;
  std::istringstream usage(UsageText());
  for (std::string line; std::getline(usage, line);) {
    // insert reports false in its second member for a name already there, which is how an option
    // listed twice is caught.
    for (const std::string& name : ColumnOptions(line))
      EXPECT_TRUE(shown.insert(name).second) << "twice: " << name;
  }
  const std::vector<std::string> names = OptionNames();
  // Equal sets mean agreement both ways: no option of the table is missing from the usage, and the
  // usage names none that the table lacks. Sorting by the set makes the order irrelevant.
  EXPECT_EQ(shown, std::set<std::string>(names.begin(), names.end()));
  // The column was read at all.
  EXPECT_EQ(shown.count("-h") + shown.count("--help"), 2u);
}

// Value names such as DIR are in no table, so they are written out here and must be changed
// together with the usage.
TEST(ParseOptionsTest, UsageShowsEachOptionsValueAndVersionIsTheProjects) {
  const std::string usage = UsageText();
  for (const char* option : {"-C, --directory=DIR", "--print[=FORMAT]", "--charset=CHARSET", "-h, --help",
                             "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  // BUSYPLOT_VERSION has to be defined for the test's build as well, with the value the program is
  // built with.
  EXPECT_EQ(VersionText(), std::string("busyplot ") + BUSYPLOT_VERSION + "\n");
}

}  // namespace
}  // namespace app

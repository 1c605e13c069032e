// The command line's options and what their values mean; getopt_long does
// the reading (see argument_reader.h).
#include "app/options.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "app/argument_reader.h"

namespace app {
namespace {

// Turns the argument list into an Options value. ParseOptions adjusts one old spelling,
// ReadArgumentList splits the list by the option tables here, and TakeOption stores each result in
// Options or in Asked. The value parsers return nullopt for what they do not accept and their
// callers word the refusal, so a refused value never reaches Options. Asked holds help, version
// and print until the whole list is read, because the action follows from their rank and not from
// their order. The usage text and the refusals build their lists of values from the tables that
// hold the accepted names.
std::optional<print::Format> ParseGraphFormat(std::string_view name) {
  for (const print::FormatName& f : print::kFormats)
    if (name == f.name) return f.format;
  return std::nullopt;
}

// "text, ansi, ans, json, html or svg": the formats in the order print/formats.h lists them.
std::string GraphFormatNames() {
  std::string names;
  const size_t count = std::size(print::kFormats);
  for (size_t i = 0; i < count; ++i) {
    // The separator goes before every name but the first, and the last one gets " or ": three
    // names give ", " at i = 1 and " or " at i = 2, two names only " or ".
    if (i > 0) names += i + 1 == count ? " or " : ", ";
    names += print::kFormats[i].name;
  }
  return names;
}

// "utf8, cp437, vt100 or ascii".
std::string CharsetNames() {
  std::string names;
  const size_t count = std::size(terminal::kCharsets);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) names += i + 1 == count ? " or " : ", ";
    names += terminal::CharsetName(terminal::kCharsets[i]);
  }
  return names;
}

// The ids of the options that have no letter, beyond every character.
enum LongOnly : int { kVersion = 256, kPrint, kCharset, kDoor, kIdleLimit };

// The longest idle limit: a day.
constexpr int kLongestIdleLimit = 1440;

// MINUTES of --idle-limit: 0 (none) to a day, decimal digits only.
std::optional<int> ParseMinutes(std::string_view text) {
  // Four characters are enough for 1440 and keep the value at 9999 at most, so the sum below
  // cannot overflow. Leading zeros count: "0005" is 5, but "00005" is refused.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    // A sign is no digit, so "-1" is refused at its first character.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kLongestIdleLimit) return std::nullopt;
  return value;
}

// The colon gives C a value; h and f take none and can be bundled, as in "-fCd".
constexpr char kShortOptions[] = "hfC:";
// A long option with a letter carries that letter as its id, so both spellings reach the same case
// in TakeOption. The row of nulls must stay last: getopt_long and OptionNames stop at it.
constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"directory", required_argument, nullptr, 'C'},
    {"follow", no_argument, nullptr, 'f'},
    {"print", optional_argument, nullptr, kPrint},
    {"charset", required_argument, nullptr, kCharset},
    {"door", required_argument, nullptr, kDoor},
    {"idle-limit", required_argument, nullptr, kIdleLimit},
    {nullptr, 0, nullptr, 0},
};

// What the options ask for besides their values.
struct Asked {
  bool help = false;
  bool version = false;
  bool print = false;
};

// Anything that is not kDoor is read as the idle limit, so another id sent here needs its own
// test. Both options require a value in the table, which is why o.value is used unchecked.
std::string TakeDoorOption(const ReadOption& o, Options& options) {
  if (o.id == kDoor) {
    if (o.value->empty()) return "--door needs the drop file's name";
    options.door = *o.value;
    return std::string();
  }
  // This asks whether there is a number, not whether it is nonzero, so a limit of 0 is taken.
  if (const auto minutes = ParseMinutes(*o.value)) {
    options.idle_limit_minutes = *minutes;
    return std::string();
  }
  return "idle limit '" + *o.value + "' is not 0 to " + std::to_string(kLongestIdleLimit) +
         " minutes";
}

// Takes one option into `options` and `asked`: empty, or why its value is
// refused.
std::string TakeOption(const ReadOption& o, Options& options, Asked& asked) {
  // An id without a case would reach the last return and count as accepted, so a new row in
  // kLongOptions needs a case here.
  switch (o.id) {
    case 'h':
      asked.help = true;
      break;
    case kVersion:
      asked.version = true;
      break;
    case 'C':
      options.directory = o.value;
      break;
    case 'f':
      options.follow = true;
      break;
    case kPrint:
      asked.print = true;
      // Without a value the format stays as it was: "--print=json --print" still prints JSON.
      if (!o.value) break;
      if (const auto format = ParseGraphFormat(*o.value)) {
        options.format = *format;
        break;
      }
      return "unknown print format '" + *o.value + "' (" + GraphFormatNames() + ")";
    case kCharset:
      if (const auto charset = terminal::ParseCharset(*o.value)) {
        options.charset = *charset;
        break;
      }
      return "unknown charset '" + *o.value + "' (" + CharsetNames() + ")";
    case kDoor:
    case kIdleLimit:
      return TakeDoorOption(o, options);
  }
  return std::string();
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
  // "--d" was --directory before --door came, and stays so.
  std::vector<std::string> spelled = arguments;
  for (std::string& argument : spelled) {
    // What follows "--" is no option and keeps its spelling for the error message.
    if (argument == "--") break;
    // "--d" now begins both --directory and --door, which getopt would call ambiguous. Inserting
    // at index 3 turns "--d=logs" into "--directory=logs"; "--do" is left alone.
    if (argument == "--d" || argument.rfind("--d=", 0) == 0) argument.insert(3, "irectory");
  }
  const ReadArguments read = ReadArgumentList(spelled, kShortOptions, kLongOptions);
  Options options;
  Asked asked;
  // The first error in the order of the arguments: a value refused here
  // comes before whatever getopt refused after it.
  for (const ReadOption& o : read.options) {
    options.error = TakeOption(o, options, asked);
    if (!options.error.empty()) break;
  }
  if (options.error.empty()) options.error = read.error;
  // Checked after the loop because the two options may come in either order.
  if (options.error.empty() && asked.print && options.door)
    options.error = "--print and --door cannot be given together";

  // The order of these tests is the rank of the actions; when none holds, the action keeps its
  // default, kRun.
  if (!options.error.empty())
    options.action = Options::Action::kUsageError;
  else if (asked.help)
    options.action = Options::Action::kHelp;
  else if (asked.version)
    options.action = Options::Action::kVersion;
  else if (asked.print)
    options.action = Options::Action::kPrint;
  else if (options.door)
    options.action = Options::Action::kDoor;
  return options;
}

std::vector<std::string> OptionNames() {
  std::vector<std::string> names;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    names.push_back(std::string("--") + o->name);
    // The range test must come before strchr, which converts its argument to char: kVersion, 256,
    // would become 0 and match the string's terminator.
    const bool letter = o->val > 0 && o->val < 128 && std::strchr(kShortOptions, o->val) != nullptr;
    if (letter) names.push_back(std::string("-") + static_cast<char>(o->val));
  }
  return names;
}

// Only lines that name an option may have a dash as their first nonblank character;
// options_test.cc finds the option column by it.
std::string UsageText() {
  return "Usage: busyplot [OPTION]...\n"
         "Shows the usage graph of TIMELOG.BBS in the current directory; F1 for help.\n"
         "\n"
         "  -C, --directory=DIR     change to DIR first (TIMELOG.BBS is read there)\n"
         "  -f, --follow            show the board's changes to TIMELOG.BBS as it makes them;\n"
         "                          the hours you changed keep your change\n"
         "      --print[=FORMAT]    write the start-up graph to standard output and end;\n"
         "                          FORMAT is " + GraphFormatNames() + "\n"
         "                          (text by default); the log is only read\n"
         "      --charset=CHARSET   what the terminal reads: " + CharsetNames() + "\n"
         "                          (by default utf8 in a UTF-8 locale, else vt100);\n"
         "                          also the characters of --print=text and ansi\n"
         "      --door=FILE         the graph for a board's caller, by the drop file\n"
         "                          FILE (DOOR32.SYS, DOOR.SYS or DORINFO1.DEF), read\n"
         "                          only; --charset does not apply\n"
         "      --idle-limit=MINUTES\n"
         "                          with --door: end after MINUTES without a key\n"
         "                          (5 by default, 0 never)\n"
         "  -h, --help              show this help and end\n"
         "      --version           show the version and end\n";
}

std::string VersionText() { return std::string("busyplot ") + BUSYPLOT_VERSION + "\n"; }

}  // namespace app

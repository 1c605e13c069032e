// The command line's options and what their values mean; getopt_long does
// the reading (see argument_reader.h).
#include "app/options.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "app/argument_reader.h"

namespace app {
namespace {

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
enum LongOnly : int { kVersion = 256, kPrint, kCharset };

constexpr char kShortOptions[] = "hfC:";
constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"directory", required_argument, nullptr, 'C'},
    {"follow", no_argument, nullptr, 'f'},
    {"print", optional_argument, nullptr, kPrint},
    {"charset", required_argument, nullptr, kCharset},
    {nullptr, 0, nullptr, 0},
};

// What the options ask for besides their values.
struct Asked {
  bool help = false;
  bool version = false;
  bool print = false;
};

// Takes one option into `options` and `asked`: empty, or why its value is
// refused.
std::string TakeOption(const ReadOption& o, Options& options, Asked& asked) {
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
  }
  return std::string();
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
  const ReadArguments read = ReadArgumentList(arguments, kShortOptions, kLongOptions);
  Options options;
  Asked asked;
  // The first error in the order of the arguments: a value refused here
  // comes before whatever getopt refused after it.
  for (const ReadOption& o : read.options) {
    options.error = TakeOption(o, options, asked);
    if (!options.error.empty()) break;
  }
  if (options.error.empty()) options.error = read.error;

  if (!options.error.empty())
    options.action = Options::Action::kUsageError;
  else if (asked.help)
    options.action = Options::Action::kHelp;
  else if (asked.version)
    options.action = Options::Action::kVersion;
  else if (asked.print)
    options.action = Options::Action::kPrint;
  return options;
}

std::vector<std::string> OptionNames() {
  std::vector<std::string> names;
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    names.push_back(std::string("--") + o->name);
    const bool letter = o->val > 0 && o->val < 128 && std::strchr(kShortOptions, o->val) != nullptr;
    if (letter) names.push_back(std::string("-") + static_cast<char>(o->val));
  }
  return names;
}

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
         "  -h, --help              show this help and end\n"
         "      --version           show the version and end\n";
}

std::string VersionText() { return std::string("busyplot ") + BUSYPLOT_VERSION + "\n"; }

}  // namespace app

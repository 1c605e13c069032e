// Reading the command line by hand: short options may be bundled with their
// value (-CDIR) or take the next argument (-C DIR); long options take
// --name=VALUE, and those whose value is required also --name VALUE.
#include "app/options.h"

#include <string_view>

namespace app {
namespace {

std::optional<GraphFormat> ParseGraphFormat(std::string_view name) {
  if (name == "text") return GraphFormat::kText;
  if (name == "ansi") return GraphFormat::kAnsi;
  if (name == "ans") return GraphFormat::kAns;
  if (name == "json") return GraphFormat::kJson;
  return std::nullopt;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool help = false, version = false, print = false;
  std::string error;
  auto fail = [&](std::string message) {
    if (error.empty()) error = std::move(message);
  };

  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    const bool has_next = i + 1 < arguments.size();
    if (arg == "--") {
      if (has_next) fail("unexpected argument '" + arguments[i + 1] + "'");
      break;
    }
    if (arg.rfind("--", 0) == 0) {
      const size_t equals = arg.find('=');
      const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const std::optional<std::string> value =
          equals == std::string::npos ? std::nullopt : std::optional(arg.substr(equals + 1));
      // The value of an option that requires one: after "=" or the next argument.
      auto required_value = [&]() -> std::optional<std::string> {
        if (value) return value;
        if (has_next) return arguments[++i];
        fail("option '--" + name + "' requires an argument");
        return std::nullopt;
      };
      auto no_value = [&] {
        if (value) fail("option '--" + name + "' takes no argument");
      };
      if (name == "help") {
        no_value();
        help = true;
      } else if (name == "version") {
        no_value();
        version = true;
      } else if (name == "directory") {
        if (auto dir = required_value()) options.directory = *dir;
      } else if (name == "print") {
        print = true;
        if (value) {
          if (auto format = ParseGraphFormat(*value))
            options.format = *format;
          else
            fail("unknown print format '" + *value + "' (text, ansi, ans or json)");
        }
      } else if (name == "charset") {
        if (auto cs = required_value()) {
          if (auto charset = terminal::ParseCharset(*cs))
            options.charset = *charset;
          else
            fail("unknown charset '" + *cs + "' (utf8, cp437 or vt100)");
        }
      } else {
        fail("unknown option '" + arg + "'");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      for (size_t k = 1; k < arg.size(); ++k) {
        const char letter = arg[k];
        if (letter == 'h') {
          help = true;
        } else if (letter == 'C') {
          if (k + 1 < arg.size())
            options.directory = arg.substr(k + 1);
          else if (has_next)
            options.directory = arguments[++i];
          else
            fail("option '-C' requires an argument");
          break;
        } else {
          fail(std::string("unknown option '-") + letter + "'");
          break;
        }
      }
    } else {
      fail("unexpected argument '" + arg + "'");
    }
  }

  if (!error.empty()) {
    options.action = Options::Action::kUsageError;
    options.error = error;
  } else if (help) {
    options.action = Options::Action::kHelp;
  } else if (version) {
    options.action = Options::Action::kVersion;
  } else if (print) {
    options.action = Options::Action::kPrint;
  }
  return options;
}

std::string UsageText() {
  return "Usage: busyplot [OPTION]...\n"
         "Shows the usage graph of TIMELOG.BBS in the current directory; F1 for help.\n"
         "\n"
         "  -C, --directory=DIR     change to DIR first (TIMELOG.BBS is read there)\n"
         "      --print[=FORMAT]    write the start-up graph to standard output and end;\n"
         "                          FORMAT is text (the default), ansi, ans or json;\n"
         "                          the log is only read\n"
         "      --charset=CHARSET   what the terminal reads: utf8, cp437 or vt100\n"
         "                          (by default utf8 in a UTF-8 locale, else vt100)\n"
         "  -h, --help              show this help and end\n"
         "      --version           show the version and end\n";
}

std::string VersionText() { return std::string("busyplot ") + BUSYPLOT_VERSION + "\n"; }

}  // namespace app

#include "app/argument_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace app {
namespace {

// The long options `name` can mean: the one of exactly that name, else
// every one it begins, one per meaning.
std::vector<const option*> Candidates(std::string_view name, const option* long_options) {
  std::vector<const option*> found;
  for (const option* o = long_options; o->name != nullptr; ++o) {
    const std::string_view full = o->name;
    if (full == name) return {o};
    if (full.substr(0, name.size()) != name) continue;
    const bool same_meaning = std::any_of(found.begin(), found.end(), [o](const option* f) {
      return f->has_arg == o->has_arg && f->flag == o->flag && f->val == o->val;
    });
    if (!same_meaning) found.push_back(o);
  }
  return found;
}

// Why getopt refused `argument`, a long option, or the short option
// `letter` within it. getopt's own return value and optind differ between
// implementations here, so this looks at the argument itself.
std::string Refusal(std::string_view argument, int letter, const char* short_options,
                    const option* long_options) {
  if (argument.substr(0, 2) == "--") {
    const std::string name(argument.substr(2, argument.find('=') - 2));
    const std::vector<const option*> meant = name.empty() ? std::vector<const option*>()
                                                          : Candidates(name, long_options);
    if (meant.size() > 1) {
      std::string message = "option '--" + name + "' is ambiguous; possibilities:";
      for (const option* o : meant) message += std::string(" '--") + o->name + "'";
      return message;
    }
    if (meant.size() == 1) {
      const std::string full = std::string("'--") + meant.front()->name + "'";
      if (meant.front()->has_arg == no_argument) return "option " + full + " takes no argument";
      return "option " + full + " requires an argument";
    }
    return "unknown option '" + std::string(argument) + "'";
  }
  const char* known = letter > 0 && letter != ':' ? std::strchr(short_options, letter) : nullptr;
  const std::string shown = std::string("'-") + static_cast<char>(letter) + "'";
  if (known != nullptr && known[1] == ':') return "option " + shown + " requires an argument";
  return "unknown option " + shown;
}

}  // namespace

ReadArguments ReadArgumentList(const std::vector<std::string>& arguments, const char* short_options,
                               const option* long_options) {
  // getopt takes argv as main() has it: the program's name first, then
  // writable strings, then a null pointer.
  std::vector<std::string> strings{"busyplot"};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(strings.size());
  // "+": stop at the first argument that is no option, so that the
  // arguments are read in their order. ":": a missing value is refused
  // quietly like everything else.
  const std::string spec = std::string("+:") + short_options;

  ReadArguments read;
  opterr = 0;  // the messages are made here
  optind = 0;  // read from the start again, whatever an earlier call left
  for (;;) {
    const int at = std::max(optind, 1);  // the argument the next option is in
    const int id = getopt_long(argc, argv.data(), spec.c_str(), long_options, nullptr);
    if (id == -1) break;
    if (id == '?' || id == ':') {
      read.error = Refusal(strings[static_cast<size_t>(at)], optopt, short_options, long_options);
      return read;
    }
    read.options.push_back({id, optarg != nullptr ? std::optional<std::string>(optarg) : std::nullopt});
  }
  if (optind < argc) read.error = "unexpected argument '" + strings[static_cast<size_t>(optind)] + "'";
  return read;
}

}  // namespace app

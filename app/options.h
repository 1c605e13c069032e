// The command line: what the arguments ask for, read without touching the
// terminal, the file system or the locale.
#ifndef BUSYPLOT_APP_OPTIONS_H_
#define BUSYPLOT_APP_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "print/formats.h"
#include "terminal/charset.h"

namespace app {

struct Options {
  enum class Action {
    kRun,         // the interactive run
    kPrint,       // the start-up graph to standard output
    kDoor,        // the graph for a board's caller, by a drop file
    kHelp,        // the usage on standard output
    kVersion,     // "busyplot VERSION"
    kUsageError,  // `error`, then the usage on standard error
  };
  Action action = Action::kRun;
  std::optional<std::string> directory;    // -C, --directory
  print::Format format = print::Format::kText;  // --print=FORMAT
  std::optional<terminal::Charset> charset;  // --charset; else the locale's
  bool follow = false;                      // -f, --follow
  std::optional<std::string> door;          // --door=FILE: the drop file
  int idle_limit_minutes = 5;               // --idle-limit (with --door)
  std::string error;                        // what made a usage error
};

// Reads the arguments after the program's name. An option may be given more
// than once (the last counts); a usage error wins over everything, then
// --help, then --version.
Options ParseOptions(const std::vector<std::string>& arguments);

// The options the command line takes, as typed: each long option of the
// table ("--directory"), followed by its letter where it has one ("-C").
std::vector<std::string> OptionNames();

// The usage text, ending with a newline.
std::string UsageText();
// "busyplot VERSION", ending with a newline.
std::string VersionText();

}  // namespace app

#endif  // BUSYPLOT_APP_OPTIONS_H_

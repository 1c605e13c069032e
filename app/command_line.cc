#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/print_graph.h"
#include "console/exit_status.h"

namespace app {
namespace {

// All of `text` to standard output: kExitNormal, or kExitFailure after one
// line on standard error saying why the write failed (a full disk, a closed
// pipe).
int WriteOut(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) {
    return console::kExitNormal;
  }
  std::fprintf(stderr, "busyplot: write error: %s\n", std::strerror(errno));
  return console::kExitFailure;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments, CommandLineHost& host) {
  const Options options = ParseOptions(arguments);
  using Action = Options::Action;
  switch (options.action) {
    case Action::kUsageError:
      std::fprintf(stderr, "busyplot: %s\n%s", options.error.c_str(), UsageText().c_str());
      return console::kExitUsage;
    case Action::kHelp:
      return WriteOut(UsageText() + host.UsageNote());
    case Action::kVersion:
      return WriteOut(VersionText());
    case Action::kRun:
    case Action::kPrint:
      break;
  }
  if (options.directory) {
    const std::string reason = host.EnterDirectory(*options.directory);
    if (!reason.empty()) {
      std::fprintf(stderr, "busyplot: %s: %s\n", options.directory->c_str(), reason.c_str());
      return console::kExitFailure;
    }
  }
  if (options.action == Action::kPrint) {
    // The prints are UTF-8 in any locale unless a charset is asked for.
    const terminal::Charset charset = options.charset.value_or(terminal::Charset::kUtf8);
    const PrintResult printed = PrintGraph(options.format, charset, host.Today(), host.Files());
    if (printed.exit_code != console::kExitNormal) {
      std::fputs(printed.error.c_str(), stderr);
      return printed.exit_code;
    }
    return WriteOut(printed.output);
  }
  return host.RunInteractive(options);
}

}  // namespace app

// busyplot: the usage graph of TIMELOG.BBS on a terminal.
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/print.h"
#include "app/run.h"
#include "console/charset.h"
#include "console/terminal_console.h"
#include "usagelog/file_ops.h"

namespace {

// The charset the locale's codeset asks for. The process itself stays in
// the "C" locale.
console::Charset LocaleCharset() {
  std::setlocale(LC_CTYPE, "");
  const console::Charset charset = console::CharsetForCodeset(nl_langinfo(CODESET));
  std::setlocale(LC_CTYPE, "C");
  return charset;
}

console::Date LocalDate() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return console::Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// All of `text` to standard output: 0, or 1 after one line on standard
// error saying why the write failed (a full disk, a closed pipe).
int WriteOut(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) {
    return 0;
  }
  std::fprintf(stderr, "busyplot: write error: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const app::Options options = app::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  using Action = app::Options::Action;
  switch (options.action) {
    case Action::kUsageError:
      std::fprintf(stderr, "busyplot: %s\n%s", options.error.c_str(), app::UsageText().c_str());
      return 2;
    case Action::kHelp:
      return WriteOut(app::UsageText());
    case Action::kVersion:
      return WriteOut(app::VersionText());
    case Action::kRun:
    case Action::kPrint:
      break;
  }
  if (options.directory && chdir(options.directory->c_str()) != 0) {
    std::fprintf(stderr, "busyplot: %s: %s\n", options.directory->c_str(), std::strerror(errno));
    return 1;
  }

  usagelog::PosixFileOps files;
  if (options.action == Action::kPrint) {
    const app::PrintResult printed = app::PrintGraph(options.format, LocalDate(), files);
    if (printed.exit_code != 0) {
      std::fputs(printed.error.c_str(), stderr);
      return printed.exit_code;
    }
    return WriteOut(printed.output);
  }

  const console::Charset charset = options.charset ? *options.charset : LocaleCharset();
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("busyplot: needs a terminal on standard input and output\n", stderr);
    return 254;
  }
  try {
    console::TerminalConsole terminal(STDIN_FILENO, STDOUT_FILENO, charset);
    return app::RunProgram(terminal, files);
  } catch (const std::exception& failure) {  // the terminal could not be taken over
    std::fprintf(stderr, "busyplot: cannot start: %s\n", failure.what());
    return 253;
  }
}

// busyplot: the usage graph of TIMELOG.BBS on a terminal.
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/door_run.h"
#include "app/run.h"
#include "console/exit_status.h"
#include "terminal/charset.h"
#include "door/door_console.h"
#include "posix/door_link_posix.h"
#include "posix/terminal_console.h"
#include "posix/file_ops_posix.h"
#include "posix/log_watch_posix.h"
#include "usagelog/log_file.h"

namespace {

// The charset the locale's codeset asks for. The process itself stays in
// the "C" locale.
terminal::Charset LocaleCharset() {
  // nl_langinfo answers for the locale in force at the call, so it has to stand between the two
  // setlocale calls. Asked before the first, it would give the codeset of "C" whatever the
  // environment says.
  std::setlocale(LC_CTYPE, "");
  const terminal::Charset charset = terminal::CharsetForCodeset(nl_langinfo(CODESET));
  std::setlocale(LC_CTYPE, "C");
  return charset;
}

class PosixHost : public app::CommandLineHost {
 public:
  // An empty string means the change succeeded; otherwise the system's text for errno comes back.
  std::string EnterDirectory(const std::string& directory) override {
    return chdir(directory.c_str()) == 0 ? std::string() : std::strerror(errno);
  }
  console::Date Today() override {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, so 124, 0, 5 becomes 2024, 1, 5.
    return console::Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
  usagelog::FileOps& Files() override { return files_; }
  int RunDoor(const door::DropFile& drop_file, const app::Options& options) override {
    const bool telnet = drop_file.link == door::Link::kTelnet;
    const int fd = telnet ? static_cast<int>(drop_file.socket) : -1;
    // The range is tested before fd is used, since the cast above narrows: where long has 64 bits,
    // 4294967299 would turn into descriptor 3, which may be open as something else.
    if (telnet && (drop_file.socket > 0x7fffffff || !posix::IsSocket(fd))) {
      std::fprintf(stderr, "busyplot: the drop file's link %ld is no socket this program has\n",
                   drop_file.socket);
      return console::kExitDoorLink;
    }
    return app::ServeDoor(
        [&](std::string&) {
          // A telnet link reads and writes the one socket; any other link uses standard input and
          // output.
          return std::make_unique<posix::PosixDoorLink>(telnet ? fd : STDIN_FILENO,
                                                        telnet ? fd : STDOUT_FILENO, telnet);
        },
        drop_file, options, files_);
  }
  int RunInteractive(const app::Options& options) override {
    const terminal::Charset charset = options.charset ? *options.charset : LocaleCharset();
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
      std::fputs("busyplot: needs a terminal on standard input and output\n", stderr);
      return console::kExitNoTerminal;
    }
    std::string error_line;
    int exit_code;
    try {
      // Watched from before start-up reads the log, so that no change made
      // after that read goes unseen.
      std::optional<posix::LogWatch> watch;
      // Declared ahead of the terminal, which is handed a pointer to it, the watch is destroyed
      // after the terminal, on an exception too.
      if (options.follow) watch.emplace(usagelog::FindLogName(files_));
      posix::TerminalConsole terminal(STDIN_FILENO, STDOUT_FILENO, charset);
      if (watch) terminal.Watch(&*watch);
      exit_code = app::RunProgram(terminal, files_, &error_line, app::RunSettings{options.follow});
    } catch (const std::exception& failure) {  // the terminal could not be taken over
      std::fprintf(stderr, "busyplot: cannot start: %s\n", failure.what());
      return console::kExitCannotStart;
    }
    // The text is declared outside the try block because it has to outlive the terminal, whose
    // destructor runs at the block's end. An empty text prints nothing.
    std::fputs(error_line.c_str(), stderr);  // once the terminal is given back
    return exit_code;
  }

 private:
  // Lent by reference to the door run, the interactive run and callers of Files(), so the host has
  // to outlive them.
  posix::PosixFileOps files_;
};

}  // namespace

int main(int argc, char** argv) {
  PosixHost host;
  // The program's name is left out: with argc 3, two strings are passed on.
  return app::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc), host);
}

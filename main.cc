// busyplot: the usage graph of TIMELOG.BBS on a terminal.
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "app/run.h"
#include "console/terminal_console.h"
#include "usagelog/file_ops.h"

int main() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("busyplot: needs a terminal on standard input and output\n", stderr);
    return 254;
  }
  usagelog::PosixFileOps files;
  try {
    console::TerminalConsole terminal;
    return app::RunProgram(terminal, files);
  } catch (const std::exception& failure) {  // the terminal could not be taken over
    std::fprintf(stderr, "busyplot: cannot start: %s\n", failure.what());
    return 253;
  }
}

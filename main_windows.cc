// busyplot.exe: the usage graph of TIMELOG.BBS on the Windows console.
#include <cstdio>

#include "app/run.h"
#include "console/windows_console.h"
#include "usagelog/windows_file_ops.h"

int main() {
  if (!console::StartedOnConsole()) {
    std::fputs("busyplot: needs a console on standard input and output\n", stderr);
    return 254;
  }
  usagelog::WindowsFileOps files;
  console::WindowsConsole windows_console;
  return app::RunProgram(windows_console, files);
}

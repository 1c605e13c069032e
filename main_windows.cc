// busyplot.exe: the usage graph of TIMELOG.BBS on the Windows console, or
// written out with --print.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/print.h"
#include "app/run.h"
#include "console/windows_console.h"
#include "usagelog/windows_file_ops.h"

namespace {

std::string Utf8(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
  utf8.pop_back();  // the terminating null
  return utf8;
}

std::wstring Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), n);
  wide.pop_back();
  return wide;
}

console::Date LocalDate() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return console::Date{now.wYear, now.wMonth, now.wDay};
}

// All of `text` to standard output; false with errno set when it fails.
bool WriteOut(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

// What --help adds here: the console shows the cells themselves.
constexpr char kWindowsUsageNote[] = "On the Windows console --charset has no effect: it shows code page 437 cells.\n";

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Bytes as they are, on both: the prints' line ends (CR LF in the .ans
  // form, LF in the others) and the messages' are the POSIX program's.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8(argv[i]));
  const app::Options options = app::ParseOptions(arguments);
  using Action = app::Options::Action;
  switch (options.action) {
    case Action::kUsageError:
      std::fprintf(stderr, "busyplot: %s\n%s", options.error.c_str(), app::UsageText().c_str());
      return 2;
    case Action::kHelp:
      return WriteOut(app::UsageText() + kWindowsUsageNote) ? 0 : 1;
    case Action::kVersion:
      return WriteOut(app::VersionText()) ? 0 : 1;
    case Action::kRun:
    case Action::kPrint:
      break;
  }
  usagelog::WindowsFileOps files;
  if (options.directory && !SetCurrentDirectoryW(Wide(*options.directory).c_str())) {
    const std::string reason = files.ErrorText(static_cast<int>(GetLastError()));
    std::fprintf(stderr, "busyplot: %s: %s\n", options.directory->c_str(), reason.c_str());
    return 1;
  }

  if (options.action == Action::kPrint) {
    const app::PrintResult printed = app::PrintGraph(options.format, LocalDate(), files);
    if (printed.exit_code != 0) {
      std::fputs(printed.error.c_str(), stderr);
      return printed.exit_code;
    }
    if (!WriteOut(printed.output)) {
      std::fprintf(stderr, "busyplot: standard output: %s\n", std::strerror(errno));
      return 1;
    }
    return 0;
  }

  if (!console::StartedOnConsole()) {
    std::fputs("busyplot: needs a console on standard input and output\n", stderr);
    return 254;
  }
  console::WindowsConsole windows_console;
  return app::RunProgram(windows_console, files);
}

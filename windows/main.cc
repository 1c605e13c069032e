// busyplot.exe: the usage graph of TIMELOG.BBS on the Windows console, or
// written out with --print.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/door_run.h"
#include "app/run.h"
#include "console/exit_status.h"
#include "door/door_console.h"
#include "windows/console_win.h"
#include "windows/door_link_win.h"
#include "windows/file_ops_win.h"
#include "windows/log_watch_win.h"
#include "windows/pipe_link_win.h"
#include "usagelog/log_file.h"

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

// What --help adds here: the console shows the cells themselves.
constexpr char kWindowsUsageNote[] =
    "On the Windows console --charset has no effect: it shows code page 437 cells\n"
    "(the charset still sets the characters of --print=text and ansi).\n";

// The caller's link the drop file names: the telnet socket, or standard
// input and output as pipes; nothing, with the reason, when it cannot be.
std::unique_ptr<door::DoorLink> OpenLink(const door::DropFile& drop_file, std::string& refusal) {
  if (drop_file.link == door::Link::kTelnet)
    return windows::WindowsDoorLink::Open(static_cast<uintptr_t>(drop_file.socket), refusal);
  return windows::PipeDoorLink::Open(refusal);
}

class WindowsHost : public app::CommandLineHost {
 public:
  std::string EnterDirectory(const std::string& directory) override {
    if (SetCurrentDirectoryW(Wide(directory).c_str())) return std::string();
    return files_.ErrorText(static_cast<int>(GetLastError()));
  }
  console::Date Today() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return console::Date{now.wYear, now.wMonth, now.wDay};
  }
  usagelog::FileOps& Files() override { return files_; }
  int RunDoor(const door::DropFile& drop_file, const app::Options& options) override {
    return app::ServeDoor([&](std::string& refusal) { return OpenLink(drop_file, refusal); },
                          drop_file, options, files_);
  }
  int RunInteractive(const app::Options& options) override {
    if (!windows::StartedOnConsole()) {
      std::fputs("busyplot: needs a console on standard input and output\n", stderr);
      return console::kExitNoTerminal;
    }
    std::string error_line;
    int exit_code;
    {
      // Watched from before start-up reads the log, so that no change made
      // after that read goes unseen.
      std::optional<windows::LogWatch> watch;
      if (options.follow) watch.emplace(usagelog::FindLogName(files_));
      windows::WindowsConsole windows_console;
      if (watch) windows_console.Watch(&*watch);
      exit_code = app::RunProgram(windows_console, files_, &error_line, app::RunSettings{options.follow});
    }
    std::fputs(error_line.c_str(), stderr);  // once the console is given back
    return exit_code;
  }
  std::string UsageNote() override { return kWindowsUsageNote; }

 private:
  windows::WindowsFileOps files_;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Bytes as they are, on both: the prints' line ends (CR LF in the .ans
  // form, LF in the others) and the messages' are the POSIX program's.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8(argv[i]));
  WindowsHost host;
  return app::RunCommandLine(arguments, host);
}

#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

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

// Reads the drop file of --door: kExitNormal with it in `reading`, or the
// status after a line on standard error saying why it cannot serve.
int ReadDropFileOf(const std::string& path, door::DropFileReading& reading) {
  std::ifstream in(path, std::ios::binary);
  // A drop file is a few hundred bytes; a larger one is none.
  constexpr std::streamsize kLongest = 64 * 1024;
  std::string bytes(kLongest + 1, '\0');
  if (in) in.read(bytes.data(), kLongest + 1);
  if (!in && !in.eof()) {
    std::fprintf(stderr, "busyplot: %s: cannot be read: %s\n", path.c_str(), std::strerror(errno));
    return console::kExitDropFile;
  }
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (bytes.size() > static_cast<size_t>(kLongest))
    reading = door::DropFileReading{{}, "too long for a drop file", false};
  else
    reading = door::ReadDropFile(path, bytes);
  if (reading.refusal.empty()) return console::kExitNormal;
  std::fprintf(stderr, "busyplot: %s: %s\n", path.c_str(), reading.refusal.c_str());
  return reading.link_refused ? console::kExitDoorLink : console::kExitDropFile;
}

}  // namespace

int CommandLineHost::RunDoor(const door::DropFile&, const Options&) {
  std::fputs("busyplot: --door is not served on this system\n", stderr);
  return console::kExitDoorLink;
}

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
    case Action::kDoor:
      break;
  }
  // The drop file's name is the board's, from where it started the door.
  door::DropFileReading drop_file;
  if (options.action == Action::kDoor) {
    const int status = ReadDropFileOf(*options.door, drop_file);
    if (status != console::kExitNormal) return status;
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
  if (options.action == Action::kDoor) return host.RunDoor(drop_file.file, options);
  return host.RunInteractive(options);
}

}  // namespace app

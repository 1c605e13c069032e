// The program's command line from the arguments to the exit code, the same
// on every system: what differs (the directory change, the date, the file
// operations, the interactive run on the system's console) comes from the
// host.
#ifndef BUSYPLOT_APP_COMMAND_LINE_H_
#define BUSYPLOT_APP_COMMAND_LINE_H_

#include <string>
#include <vector>

#include "app/options.h"
#include "console/console.h"
#include "door/drop_file.h"
#include "usagelog/file_ops.h"

namespace app {

class CommandLineHost {
 public:
  virtual ~CommandLineHost() = default;
  // Makes `directory` the current one: empty, or why it cannot be entered.
  virtual std::string EnterDirectory(const std::string& directory) = 0;
  virtual console::Date Today() = 0;
  virtual usagelog::FileOps& Files() = 0;
  // The interactive run on the system's console; its exit code.
  virtual int RunInteractive(const Options& options) = 0;
  // The graph for a board's caller over the drop file's link; its exit
  // code. A system that serves no door says so on standard error and ends
  // with kExitDoorLink.
  virtual int RunDoor(const door::DropFile& drop_file, const Options& options);
  // What --help adds on this system, lines ending with newlines.
  virtual std::string UsageNote() { return std::string(); }
};

// Carries out what the arguments after the program's name ask for, writing
// to standard output and standard error; returns the exit code.
int RunCommandLine(const std::vector<std::string>& arguments, CommandLineHost& host);

}  // namespace app

#endif  // BUSYPLOT_APP_COMMAND_LINE_H_

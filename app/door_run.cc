// The door's run: the run's own start-up over a read-only reader, then a
// key loop that only leaves.
#include "app/door_run.h"

#include <cstdio>
#include <exception>

#include "app/read_only_log_reader.h"
#include "app/run.h"
#include "console/exit_status.h"
#include "console/keys.h"
#include "display/graph.h"
#include "screen/window.h"

namespace app {
namespace {

// The code has no mark telling an extended key from a plain character, so both kinds are matched
// by number alone.
bool LeavesTheDoor(uint8_t code) {
  return code == console::keys::kF10 || code == console::keys::kEsc || code == 'q' || code == 'Q';
}

}  // namespace

// Only the idle limit comes from the options; the rest is the drop file's, with `ascii` the
// reverse of its `ansi`.
door::DoorSettings DoorSettingsFor(const door::DropFile& drop_file, const Options& options) {
  door::DoorSettings settings;
  settings.telnet = drop_file.link == door::Link::kTelnet;
  settings.ascii = !drop_file.ansi;
  settings.page_rows = drop_file.page_rows;
  settings.minutes_left = drop_file.minutes_left;
  settings.idle_limit_minutes = options.idle_limit_minutes;
  return settings;
}

int RunDoor(console::Console& con, usagelog::FileOps& files, std::string* error_line) {
  Run run(con, files);
  ReadOnlyLogReader reader(files);
  int exit_code = console::kExitNormal;
  try {
    StartUp(run, reader);
    display::DrawCallerStatusLine(con, run.data);
    // Other keys are read and dropped, so without a leaving key only an exception ends this loop.
    while (!LeavesTheDoor(ReadCommandKey(con))) {
    }
    con.ClearScreen();
    screen::ShowCursor(con);
  } catch (const console::RunEnded& end) {
    // An ending thrown here skips the clearing above but still reaches the copy of the reader's
    // error below.
    exit_code = end.exit_code;
  }
  if (error_line) *error_line = reader.error;
  return exit_code;
}

int ServeDoor(const DoorLinkOpener& open, const door::DropFile& drop_file, const Options& options,
              usagelog::FileOps& files) {
  std::string error_line;
  // Set at the end of the try block or by the RunEnded handler; the other ways out return
  // directly.
  int exit_code;
  try {
    std::string refusal;
    const std::unique_ptr<door::DoorLink> link = open(refusal);
    if (!link) {
      std::fprintf(stderr, "busyplot: %s\n", refusal.c_str());
      return console::kExitDoorLink;
    }
    // Declared after `link`, which it works on, so it is destroyed first.
    door::DoorConsole console(*link, DoorSettingsFor(drop_file, options));
    exit_code = RunDoor(console, files, &error_line);
  } catch (const console::RunEnded& ended) {  // an ending while the rows were found
    exit_code = ended.exit_code;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "busyplot: cannot start: %s\n", failure.what());
    return console::kExitCannotStart;
  }
  // By now the console and the link are destroyed. The line is still empty, and nothing is
  // written, if the console's constructor ended the run.
  std::fputs(error_line.c_str(), stderr);
  return exit_code;
}

}  // namespace app

// The graph for a board's caller (--door): start-up with the log opened for
// reading only, the caller's key line, and keys that only leave.
#ifndef BUSYPLOT_APP_DOOR_RUN_H_
#define BUSYPLOT_APP_DOOR_RUN_H_

#include <functional>
#include <memory>
#include <string>

#include "app/options.h"
#include "console/console.h"
#include "door/door_console.h"
#include "door/door_link.h"
#include "door/drop_file.h"
#include "usagelog/file_ops.h"

namespace app {

// The door's run on `con`: the graph as start-up draws it, with the
// caller's key line. Q, ESC and F10 (and the plain characters of the same
// codes) end it with status 0; F2 and F3 do nothing, nor does F1 (the help
// window tells of changing the graph, which a caller cannot). The log is
// never written. `error_line` receives the line for standard error, as
// RunProgram's.
int RunDoor(console::Console& con, usagelog::FileOps& files, std::string* error_line = nullptr);

// The door console's settings from the drop file and the options.
door::DoorSettings DoorSettingsFor(const door::DropFile& drop_file, const Options& options);

// Opens the caller's link: nothing, with the reason in `refusal`, when it
// cannot be served.
using DoorLinkOpener = std::function<std::unique_ptr<door::DoorLink>(std::string& refusal)>;

// The door served to its end on the link `open` gives: the exit status,
// with the run's error line, or why it could not start, on standard error.
int ServeDoor(const DoorLinkOpener& open, const door::DropFile& drop_file, const Options& options,
              usagelog::FileOps& files);

}  // namespace app

#endif  // BUSYPLOT_APP_DOOR_RUN_H_

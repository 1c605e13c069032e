// The program's run from start-up to its exit code: what one run holds, the
// start-up order, the main key loop and the exit question (edit mode:
// app/edit_mode.h; the log's windows and the save: app/log_file.h).
#ifndef BUSYPLOT_APP_RUN_H_
#define BUSYPLOT_APP_RUN_H_

#include "console/console.h"
#include "screen/window.h"
#include "usagelog/file_ops.h"
#include "usagelog/log_data.h"
#include "usagelog/log_file.h"

namespace app {

// One run: its console and file operations, the windows open on the
// console, where start-up found the log, and the log's data. Owned by the
// run and passed by reference to what needs it.
struct Run {
  Run(console::Console& c, usagelog::FileOps& f) : console(c), files(f) {}

  console::Console& console;
  usagelog::FileOps& files;
  screen::Windows windows;  // the open windows, most recent last
  usagelog::LogPlace log_place;
  int save_number = 0;  // saves begun in this run, for the error location
  usagelog::LogData data;
  // The bar edit mode has selected (1..24), or 0 outside edit mode: what a
  // redraw of the followed log draws light blue.
  int selected_bar = 0;
  // A line for standard error once the console is given back, where the
  // screen cannot say what went wrong; empty when there is none.
  std::string error_line;
};

// What the command line asks of an interactive run.
struct RunSettings {
  // Follow the log's changes on disk (--follow); the console's watch
  // reports them.
  bool follow = false;
};

// The whole run on a console and a file system; returns the exit code.
// Ending at once (exit 1, the I/O failure stop, Ctrl-Break, a signal)
// unwinds to here. `error_line`, when given, receives the run's line for
// standard error (with its line end), which the caller writes once the
// console is closed.
int RunProgram(console::Console& con, usagelog::FileOps& files, std::string* error_line = nullptr,
               const RunSettings& settings = {});

// The code of the next key: an extended key's scan code, a plain key's
// character. As on the PC, where the 0 before a scan code is not kept, plain
// characters of the same codes are alike.
uint8_t ReadCommandKey(console::Console& con);

// How start-up gets the record. The run opens TIMELOG.BBS for reading and
// writing and reads it; printing reads it without write access, and the
// fuzz checks hand it a record in memory.
class LogReader {
 public:
  virtual ~LogReader() = default;
  // Before Today is built. May end the run.
  virtual void Open(Run& run) = 0;
  // Sets run.data.log and closes what Open opened. May end the run.
  virtual void Read(Run& run) = 0;
};

// The start-up order, from hiding the cursor to the 24 bars on the screen:
// the flags cleared, the log opened, Today built, the record read, LogStart
// stepped back, DayCount counted, the scale set up and the values capped,
// the frame, the status line and the bars drawn.
void StartUp(Run& run, LogReader& reader);
// The same with the run's own reading of TIMELOG.BBS.
void StartUp(Run& run);

// The parts of the run, for tests that start from a given run.
void RunMainLoop(Run& run);
void RunExitSequence(Run& run);

}  // namespace app

#endif  // BUSYPLOT_APP_RUN_H_

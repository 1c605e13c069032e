// The program's run from start-up to its exit code: the start-up order, the
// main key loop and the exit question (edit mode: app/edit_mode.h).
#ifndef BUSYPLOT_APP_RUN_H_
#define BUSYPLOT_APP_RUN_H_

#include "console/console.h"
#include "usagelog/file_ops.h"
#include "usagelog/state.h"

namespace app {

// The whole run on a console and a file system; returns the exit code.
// Ending at once (exit 1, the I/O failure stop, Ctrl-Break, a signal)
// unwinds to here.
int RunProgram(console::Console& con, usagelog::FileOps& files);

// A key read as the PC gives it: a 0 announces an extended key, whose scan
// code then takes its place. Plain characters of the same codes are alike.
uint8_t ReadCommandKey(console::Console& con);

// How start-up gets the record. The run opens TIMELOG.BBS for reading and
// writing and reads it (OpenUsageLog, ReadUsageLog); printing reads it
// without write access, and the fuzz checks hand it a record in memory.
class LogReader {
 public:
  virtual ~LogReader() = default;
  // Before Today is built. May end the run.
  virtual void Open(usagelog::ProgramState& state) = 0;
  // Sets state.log and closes what Open opened. May end the run.
  virtual void Read(usagelog::ProgramState& state) = 0;
};

// The start-up order, from hiding the cursor to the 24 bars on the screen:
// the flags cleared, the log opened, Today built, the record read, LogStart
// stepped back, DayCount counted, the scale set up and the values capped,
// the frame, the status line and the bars drawn.
void StartUp(usagelog::ProgramState& state, LogReader& reader);
// The same with the run's own reading of TIMELOG.BBS.
void StartUp(usagelog::ProgramState& state);

// The parts of the run, for tests that start from a given state.
void RunMainLoop(usagelog::ProgramState& state);
void RunExitSequence(usagelog::ProgramState& state);

}  // namespace app

#endif  // BUSYPLOT_APP_RUN_H_

// The program's run from start-up to its exit code: the start-up order, the
// main key loop, the exit question, and edit mode.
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

// The parts of the run, for tests that start from a given state.
void StartUp(usagelog::ProgramState& state);
void RunMainLoop(usagelog::ProgramState& state);
void RunExitSequence(usagelog::ProgramState& state);
void RunEditMode(usagelog::ProgramState& state);

}  // namespace app

#endif  // BUSYPLOT_APP_RUN_H_

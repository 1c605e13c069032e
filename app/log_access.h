// TIMELOG.BBS as the run meets it: opened and read at start-up, the
// missing-log window, the save window with its progress bar, and the I/O
// failure stop that a failed file operation ends the run with.
#ifndef BUSYPLOT_APP_LOG_ACCESS_H_
#define BUSYPLOT_APP_LOG_ACCESS_H_

#include "app/run.h"
#include "usagelog/log_file.h"

namespace app {

// Opens the log for reading and writing into `log`. When it cannot be
// opened, is no regular file (or link to one), or nobody may write it,
// shows the missing-log window and ends the run with exit 1; run.error_line
// then gives the cause ("busyplot: TIMELOG.BBS: read-only", or the
// system's message), for standard error once the terminal is given back.
void OpenUsageLog(Run& run, usagelog::LogHandle& log);
// Reads the one record into run.data.log and closes the file.
void ReadUsageLog(Run& run, usagelog::LogHandle& log);
// Writes the record over the log, with the save window and its progress
// bar; waits for a key at "Press ANY key". Clears GraphChanged.
void SaveUsageLog(Run& run);

// Ends the run with the "Runtime error" line at the cursor and the error
// number as its exit code: the one place a failed file operation becomes
// the stop.
[[noreturn]] void IoFailureStop(Run& run, const usagelog::LogError& error);
// The stop, when there is an error.
void StopOnError(Run& run, const usagelog::MaybeLogError& error);

}  // namespace app

#endif  // BUSYPLOT_APP_LOG_ACCESS_H_

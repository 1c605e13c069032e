// The windows of TIMELOG.BBS and the save's steps between them. The file
// operations themselves are usagelog's; a failure they return ends the run
// here.
#include "app/log_access.h"

#include <cerrno>
#include <string>

#include "console/exit_status.h"
#include "screen/window.h"

namespace app {
namespace {

using screen::PutText;

[[noreturn]] void ShowMissingLogWindow(Run& run) {
  console::Console& con = run.console;
  con.Bell();
  screen::OpenFramedWindow(con, run.windows, 25, 5, 52, 12, 14, 4, screen::kFrameStyleSingle);
  PutText(con, 27, 5, 14, 4, "#ERROR:");
  PutText(con, 27, 7, 14, 4, " TIMELOG.BBS not found!");
  PutText(con, 27, 9, 14, 4, " make sure it is in the");
  PutText(con, 27, 10, 14, 4, "      current dir");
  con.Flush();
  throw console::RunEnded{console::kExitFailure};
}

// The window with its bar of 20 full blocks.
void OpenSaveWindow(Run& run) {
  console::Console& con = run.console;
  screen::OpenFramedWindow(con, run.windows, 25, 5, 50, 11, 3, 1, screen::kFrameStyleSingle);
  for (int cell = 1; cell <= 20; ++cell)
    PutText(con, 27 + cell, 9, 14, 1, std::string(1, screen::kFullBlock));
  PutText(con, 27, 7, 14, 1, "Now saving TIMELOG.BBS");
  con.Wait(100);
}

// One progress stage: five cells of the bar become light shade.
void ProgressStage(console::Console& con, int stage) {
  for (int cell = 5 * stage - 4; cell <= 5 * stage; ++cell)
    PutText(con, 27 + cell, 9, 3, 1, std::string(1, screen::kLightShade));
  con.Flush();
}

// The line the save window shows while another process holds the log's
// lock, under the bar; blanks in the window's colours take it away.
constexpr char kWaitingText[] = "Waiting for other copy";
constexpr int kWaitingColumn = 27, kWaitingRow = 10;
// How often a held lock is asked for, and how long it may be held before
// the window says so (another copy's own save holds it for a moment).
constexpr int kLockPollMs = 50;
constexpr int kLockQuietMs = 250;

void ShowWaiting(console::Console& con, bool waiting) {
  const std::string text = waiting ? kWaitingText : std::string(sizeof kWaitingText - 1, ' ');
  PutText(con, kWaitingColumn, kWaitingRow, waiting ? 14 : 3, 1, text);
}

// Waits, reading nothing but Ctrl-Break, for as long as another process
// holds the lock: the save must not step over it. Once the lock is had
// nothing is presented (the line's removal goes out with the next stage).
void TakeLock(Run& run, usagelog::LogSave& save) {
  console::Console& con = run.console;
  int waited_ms = 0;
  while (!save.TakeLock()) {
    if (waited_ms == kLockQuietMs) ShowWaiting(con, true);
    con.Wait(kLockPollMs);
    con.EndOnBreak();
    if (waited_ms <= kLockQuietMs) waited_ms += kLockPollMs;
  }
  if (waited_ms > kLockQuietMs) ShowWaiting(con, false);
}

// The tone, a key at "Press ANY key", and the window closed.
void CloseSaveWindow(Run& run) {
  console::Console& con = run.console;
  con.Tone(500, 100);
  PutText(con, 31, 11, 3, 1, "Press ANY key");
  con.ReadWholeKey();
  screen::CloseWindow(con, run.windows);
}

}  // namespace

void IoFailureStop(Run& run, const usagelog::LogError& error) {
  const int number = error.number > 0 ? error.number : EIO;
  run.console.WriteLine(usagelog::RuntimeErrorLine(number, error.operation, run.save_number));
  run.console.Flush();
  throw console::RunEnded{number};
}

void StopOnError(Run& run, const usagelog::MaybeLogError& error) {
  if (error) IoFailureStop(run, *error);
}

void OpenUsageLog(Run& run, usagelog::LogHandle& log) {
  run.console.Flush();
  if (usagelog::OpenLog(log, run.log_place)) return;
  // The window speaks of a missing file whatever the cause; standard error
  // gives the cause once the terminal is given back.
  const int error = errno;
  const std::string reason = error == 0 ? "read-only" : run.files.ErrorText(error);
  run.error_line = "busyplot: " + run.log_place.name + ": " + reason + "\n";
  ShowMissingLogWindow(run);
}

void ReadUsageLog(Run& run, usagelog::LogHandle& log) {
  run.console.Flush();
  StopOnError(run, usagelog::ReadRecord(log, run.data.log));
}

// A stop within the save leaves the file to `save`, which closes it. The
// stages are drawn around the locked part (Commit), never within it: a
// terminal that takes no output keeps no other copy from the log.
void SaveUsageLog(Run& run) {
  ++run.save_number;
  OpenSaveWindow(run);
  run.data.graph_changed = false;
  ProgressStage(run.console, 1);
  usagelog::LogSave save(run.files, run.log_place);
  StopOnError(run, save.Open());
  ProgressStage(run.console, 2);
  do {
    TakeLock(run, save);
    StopOnError(run, save.Commit(run.data));
  } while (!save.committed());
  ProgressStage(run.console, 3);
  StopOnError(run, save.Finish());
  ProgressStage(run.console, 4);
  CloseSaveWindow(run);
}

}  // namespace app

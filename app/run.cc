// Start-up, the main key loop and the exit sequence. What the run leaves on
// the screen is presented when the console is closed.
#include "app/run.h"

#include <optional>

#include "app/edit_mode.h"
#include "app/follow_screen.h"
#include "app/log_access.h"
#include "console/exit_status.h"
#include "console/keys.h"
#include "display/graph.h"
#include "display/help.h"
#include "screen/window.h"
#include "usagelog/calendar.h"
#include "usagelog/scale.h"

namespace app {

namespace keys = console::keys;

// Dropping the extended flag is what makes F10 and a plain "D" the same command: both have code
// 68.
uint8_t ReadCommandKey(console::Console& con) { return con.ReadWholeKey().code; }

namespace {

// TIMELOG.BBS opened for reading and writing; the handle closes it when a
// stop ends start-up between the open and the read.
class UsageLogReader : public LogReader {
 public:
  explicit UsageLogReader(usagelog::FileOps& files) : log_(files) {}
  void Open(Run& run) override { OpenUsageLog(run, log_); }
  void Read(Run& run) override { ReadUsageLog(run, log_); }

 private:
  usagelog::LogHandle log_;
};

}  // namespace

void StartUp(Run& run) {
  UsageLogReader reader(run.files);
  StartUp(run, reader);
}

void StartUp(Run& run, LogReader& reader) {
  usagelog::LogData& data = run.data;
  screen::HideCursor(run.console);
  data.graph_changed = false;
  data.values_capped = false;
  // Opened before anything is drawn, so that a failure here leaves the graph off the screen.
  reader.Open(run);
  const console::Date today = run.console.Today();
  usagelog::BuildToday(data, today.year, today.month, today.day);
  reader.Read(run);
  // Copied before the next steps alter data.log, so that the values as the file gave them stay at
  // hand after LogStart is stepped back and hours are cut.
  data.log_as_read = data.log;
  usagelog::StepBackLogStart(data);
  data.day_count = usagelog::CountDays(data.today, usagelog::LogStartText(data.log));
  // Needs day_count, and the cut after it needs the scale: 14 days give a capacity of 840 and a
  // level of 42, so an hour of 65535 becomes 840.
  usagelog::SetUpScale(data);
  usagelog::CapHourValues(data);
  display::DrawGraphFrame(run.console, data);
  display::DrawStatusLine(run.console, data);
  for (int h = 0; h < usagelog::kHours; ++h) display::DrawBar(run.console, data, h, display::kBarColour);
}

void RunMainLoop(Run& run) {
  // The start value just has to differ from kF10 to enter the loop; the first read replaces it.
  uint8_t key = 3;
  while (key != keys::kF10) {
    key = ReadCommandKey(run.console);
    if (key == keys::kF1) display::ShowHelpWindow(run.console, run.windows);
    if (key == keys::kF2) SaveUsageLog(run);
    // Edit mode reads its own keys, so an F10 that leaves it does not reach `key` and the loop
    // goes on.
    if (key == keys::kF3) RunEditMode(run);
  }
}

void RunExitSequence(Run& run) {
  console::Console& con = run.console;
  if (run.data.graph_changed) {
    screen::OpenFramedWindow(con, run.windows, 22, 4, 50, 6, 14, 4, screen::kFrameStyleSingle);
    screen::PutText(con, 24, 5, 14, 4, "Graph is changed, SAVE ?");
    // The flag is both the default shown, Y, and the place of the answer, so N clears it and the
    // save is skipped.
    screen::AskYesNo(con, 49, 5, "", 0, run.data.graph_changed);
    if (run.data.graph_changed) SaveUsageLog(run);
    screen::CloseWindow(con, run.windows);
  }
  con.ClearScreen();
  screen::ShowCursor(con);
}

int RunProgram(console::Console& con, usagelog::FileOps& files, std::string* error_line,
               const RunSettings& settings) {
  // Built outside the try, because error_line is read from it after an early end has unwound.
  Run run(con, files);
  run.data.follows_file = settings.follow;
  int exit_code = console::kExitNormal;
  try {
    StartUp(run);
    std::optional<FollowLog> follow;
    // Follows a graph that start-up has already drawn, and is destroyed before `run`, which it
    // refers to.
    if (settings.follow) follow.emplace(run);
    RunMainLoop(run);
    RunExitSequence(run);
  } catch (const console::RunEnded& end) {
    exit_code = end.exit_code;
  }
  if (error_line) *error_line = run.error_line;
  return exit_code;
}

}  // namespace app

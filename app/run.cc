// Start-up, the main key loop and the exit sequence. What the run leaves on
// the screen is presented when the console is closed.
#include "app/run.h"

#include "app/edit_mode.h"
#include "console/exit_status.h"
#include "console/keys.h"
#include "display/graph.h"
#include "display/help.h"
#include "screen/window.h"
#include "usagelog/calendar.h"
#include "usagelog/log_file.h"
#include "usagelog/scale.h"

namespace app {

namespace keys = console::keys;

using usagelog::ProgramState;

uint8_t ReadCommandKey(console::Console& con) {
  uint8_t key = con.ReadKey();
  if (key == 0) key = con.ReadKey();
  return key;
}

namespace {

class UsageLogReader : public LogReader {
 public:
  void Open(ProgramState& state) override { usagelog::OpenUsageLog(state); }
  void Read(ProgramState& state) override { usagelog::ReadUsageLog(state); }
};

}  // namespace

void StartUp(ProgramState& state) {
  UsageLogReader reader;
  StartUp(state, reader);
}

void StartUp(ProgramState& state, LogReader& reader) {
  screen::HideCursor(state.console);
  state.graph_changed = false;
  state.values_capped = false;
  reader.Open(state);
  usagelog::BuildToday(state);
  reader.Read(state);
  usagelog::StepBackLogStart(state);
  state.day_count = usagelog::CountDays(state.today, usagelog::LogStartText(state.log));
  usagelog::SetUpScale(state);
  usagelog::CapHourValues(state);
  display::DrawGraphFrame(state);
  display::DrawStatusLine(state);
  for (int h = 0; h < usagelog::kHours; ++h) display::DrawBar(state, h, display::kBarColour);
}

void RunMainLoop(ProgramState& state) {
  uint8_t key = 3;
  while (key != keys::kF10) {
    key = ReadCommandKey(state.console);
    if (key == keys::kF1) display::ShowHelpWindow(state);
    if (key == keys::kF2) usagelog::SaveUsageLog(state);
    if (key == keys::kF3) RunEditMode(state);
  }
}

void RunExitSequence(ProgramState& state) {
  console::Console& con = state.console;
  if (state.graph_changed) {
    screen::OpenFramedWindow(con, state.windows, 22, 4, 50, 6, 14, 4, screen::kFrameStyleSingle);
    screen::PutText(con, 24, 5, 14, 4, "Graph is changed, SAVE ?");
    screen::AskYesNo(con, 49, 5, "", 0, state.graph_changed);
    if (state.graph_changed) usagelog::SaveUsageLog(state);
    screen::CloseWindow(con, state.windows);
  }
  con.ClearScreen();
  screen::ShowCursor(con);
}

int RunProgram(console::Console& con, usagelog::FileOps& files) {
  ProgramState state(con, files);
  try {
    StartUp(state);
    RunMainLoop(state);
    RunExitSequence(state);
    return console::kExitNormal;
  } catch (const console::RunEnded& end) {
    if (state.log_fd >= 0) files.Close(state.log_fd);
    return end.exit_code;
  }
}

}  // namespace app

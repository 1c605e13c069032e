// Following the log: the change handler of the console, and the redraw of
// the parts of the graph that the log's data decides, beneath any window.
#include "app/follow_screen.h"

#include "display/graph.h"
#include "screen/window.h"
#include "usagelog/log_follow.h"

namespace app {
namespace {

using usagelog::FileState;

// Cells to draw on, without a platform: the screen beneath the windows.
class Canvas : public console::Console {
 public:
  explicit Canvas(const console::Screen& cells) { cells_ = cells; }
  void Wait(int) override {}
  void Tone(int, int) override {}
  void Bell() override {}
  console::Date Today() override { return {}; }
  void EnableMouse(bool) override {}

 protected:
  console::Input NextInput() override { return console::Input::Break(); }
  bool InputWaiting() override { return false; }
  void DiscardInput() override {}
};

// What the log's data decides on the graph screen: the title, the bars and
// the status line (with its mark and notice). The frame, the axes and the
// hour labels stay as they are, a label edit mode left highlighted too.
void DrawFollowedParts(console::Console& con, const Run& run) {
  display::DrawTitleLine(con, run.data);
  for (int h = 0; h < usagelog::kHours; ++h) {
    const bool selected = h == run.selected_bar - 1;
    display::DrawBar(con, run.data, h, selected ? display::kSelectedBarColour : display::kBarColour);
  }
  if (run.selected_bar > 0) display::DrawEditStatusLine(con, run.data);
  else display::DrawStatusLine(con, run.data);
}

void RedrawBeneathWindows(Run& run) {
  const console::Screen beneath = screen::ScreenBeneath(run.console, run.windows);
  Canvas canvas(beneath);
  DrawFollowedParts(canvas, run);
  for (int r = 1; r <= console::kRows; ++r) {
    for (int c = 1; c <= console::kColumns; ++c) {
      const console::Cell cell = canvas.GetCell(c, r);
      if (!(cell == beneath[static_cast<size_t>((r - 1) * console::kColumns + (c - 1))]))
        screen::PutBeneath(run.console, run.windows, c, r, cell);
    }
  }
}

bool NotWhole(FileState state) { return state == FileState::kGone || state == FileState::kShort; }

}  // namespace

FollowLog::FollowLog(Run& run) : run_(run) {
  run_.console.SetChangeHandler([&run] { TakeLogChange(run); });
}

FollowLog::~FollowLog() { run_.console.SetChangeHandler(nullptr); }

void TakeLogChange(Run& run) {
  usagelog::FileRead read = usagelog::ReadSettled(run.files, run.log_place);
  for (int look = 0; look < kLooksAgain && NotWhole(read.state); ++look) {
    run.console.Wait(kLookAgainMs);
    read = usagelog::ReadSettled(run.files, run.log_place);
  }
  // Still being written: the board's next change brings it.
  if (read.state == FileState::kUnsettled) return;
  usagelog::LogData& data = run.data;
  bool changed = data.file_state != read.state;
  data.file_state = read.state;
  if (read.state == FileState::kWhole) changed = usagelog::TakeFileRecord(data, read.record) || changed;
  if (changed) RedrawBeneathWindows(run);
}

}  // namespace app

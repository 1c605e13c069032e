// Edit mode: select a bar with the left and right arrows, raise or lower it
// one level with the up and down arrows; every key redraws all the bars.
#include "app/edit_mode.h"

#include "console/keys.h"
#include "display/graph.h"
#include "usagelog/scale.h"

namespace app {

namespace keys = console::keys;

namespace {

// 100 Hz for 50 ms.
void RefusalTone(console::Console& con) { con.Tone(100, 50); }

void ToneIfRefused(console::Console& con, usagelog::StepResult step) {
  if (step == usagelog::StepResult::kRefused) RefusalTone(con);
}

}  // namespace

void RunEditMode(Run& run) {
  console::Console& con = run.console;
  display::DrawEditStatusLine(con, run.data);
  int16_t selected_bar = 1;
  uint8_t key = 3;
  for (;;) {
    if (key == keys::kEsc || key == keys::kF10) break;
    if (key == keys::kLeft) --selected_bar;
    if (key == keys::kRight) ++selected_bar;
    if (key == keys::kUp) ToneIfRefused(con, usagelog::StepBarUp(run.data, selected_bar - 1));
    if (key == keys::kDown) ToneIfRefused(con, usagelog::StepBarDown(run.data, selected_bar - 1));
    if (selected_bar < 1) selected_bar = 24;
    if (selected_bar > 24) selected_bar = 1;
    for (int h = 0; h < usagelog::kHours; ++h)
      if (h != selected_bar - 1) display::DrawBar(con, run.data, h, display::kBarColour);
    display::DrawBar(con, run.data, selected_bar - 1, display::kSelectedBarColour);
    display::HighlightHourLabel(con, selected_bar - 1);
    run.selected_bar = selected_bar;
    key = ReadCommandKey(con);
  }
  run.selected_bar = 0;
  for (int h = 0; h < usagelog::kHours; ++h) display::DrawBar(con, run.data, h, display::kBarColour);
  display::DrawStatusLine(con, run.data);
}

}  // namespace app

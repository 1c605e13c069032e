// Edit mode: select a bar with the left and right arrows, raise or lower it
// one level with the up and down arrows; every key redraws all the bars.
#include "app/edit_mode.h"

#include "app/run.h"

#include "console/keys.h"
#include "display/graph.h"
#include "usagelog/scale.h"

namespace app {

namespace keys = console::keys;

using usagelog::ProgramState;

void RunEditMode(ProgramState& state) {
  display::DrawEditStatusLine(state);
  int16_t selected_bar = 1;
  uint8_t key = 3;
  for (;;) {
    if (key == keys::kEsc || key == keys::kF10) break;
    if (key == keys::kLeft) --selected_bar;
    if (key == keys::kRight) ++selected_bar;
    if (key == keys::kUp) usagelog::StepBarUp(state, selected_bar - 1);
    if (key == keys::kDown) usagelog::StepBarDown(state, selected_bar - 1);
    if (selected_bar < 1) selected_bar = 24;
    if (selected_bar > 24) selected_bar = 1;
    for (int h = 0; h < usagelog::kHours; ++h)
      if (h != selected_bar - 1) display::DrawBar(state, h, display::kBarColour);
    display::DrawBar(state, selected_bar - 1, display::kSelectedBarColour);
    display::HighlightHourLabel(state, selected_bar - 1);
    key = ReadCommandKey(state.console);
  }
  for (int h = 0; h < usagelog::kHours; ++h) display::DrawBar(state, h, display::kBarColour);
  display::DrawStatusLine(state);
}

}  // namespace app

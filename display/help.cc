// The help window: fixed texts and a closing line that blinks white and cyan
// while it waits for a key.
#include "display/help.h"

#include <string>

#include "screen/window.h"

namespace display {

using screen::PutText;

namespace {

// The closing line is white for this long, then cyan for as long.
constexpr int kBlinkHalfPeriodMs = 100;

}  // namespace

void ShowHelpWindow(console::Console& con, screen::Windows& windows) {
  screen::OpenFramedWindow(con, windows, 10, 3, 70, 19, 3, 1, screen::kFrameStyleSingle);
  PutText(con, 36, 3, 3, 1, "\xB4 HELP \xC3");

  const std::string closing = std::string(11, ' ') + kMakersSignature;
  const struct {
    int row;
    std::string text;
  } lines[] = {
      {5, std::string(8, ' ') + "BUSYPLOT v1.0 " + kAuthorCredit},
      {6, "                 released 26-09-1990"},
      {8, "  With this little proggie you can view and change the"},
      {9, "  usage graph from RA, Qbbs & Sbbs."},
      {11, "  When you are in editting mode, you can select the bar"},
      {12, "  you want to edit with the left and right cursor keys."},
      {13, "  With the up and down cursor keys you can control the"},
      {14, "  the value of the bar...."},
      {16, "  Well, that's it. Simple hu ?"},
      {18, closing},
  };
  for (const auto& line : lines) PutText(con, 12, line.row, 14, 1, line.text);

  // The key test comes only at the start of each cycle of two half-periods. The first
  // presents nothing: with a key waiting, the read shows the window (its
  // closing line yellow); without, the line turns white at once, and
  // sending it yellow first would only send it twice.
  bool first_test = true;
  while (!(first_test ? con.KeyPressedBeforeDrawing() : con.KeyPressed())) {
    first_test = false;
    PutText(con, 12, 18, 15, 1, closing);
    con.Wait(kBlinkHalfPeriodMs);
    PutText(con, 12, 18, 3, 1, closing);
    con.Wait(kBlinkHalfPeriodMs);
  }
  con.ReadWholeKey();
  screen::CloseWindow(con, windows);
}

}  // namespace display

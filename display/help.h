// The help window that F1 opens over the graph.
#ifndef BUSYPLOT_DISPLAY_HELP_H_
#define BUSYPLOT_DISPLAY_HELP_H_

#include "console/console.h"
#include "screen/window.h"

namespace display {

// 26 characters after "BUSYPLOT v1.0 " on the program line.
constexpr char kAuthorCredit[] = "by the busyplot developers";
// 35 characters after 11 blanks on the closing line.
constexpr char kMakersSignature[] = "Made with care by the busyplot team";
static_assert(sizeof kAuthorCredit - 1 == 26 && sizeof kMakersSignature - 1 == 35);

// Shows the window, blinks its closing line until a key is waiting, consumes
// that key whole and puts back what the window covered.
void ShowHelpWindow(console::Console& con, screen::Windows& windows);

}  // namespace display

#endif  // BUSYPLOT_DISPLAY_HELP_H_

// Edit mode: the operator raises and lowers bars, one level a key.
#ifndef BUSYPLOT_APP_EDIT_MODE_H_
#define BUSYPLOT_APP_EDIT_MODE_H_

#include "app/run.h"

namespace app {

// From F3 to ESC or F10: Left and Right select a bar (wrapping, starting at
// bar 1 on each entry), Up and Down step it one level, a refused step with
// the refusal tone; every key redraws the bars, the selected one in its own
// colour with its hour label lit. Leaves with all bars in their normal
// colour and the graph's status line.
void RunEditMode(Run& run);

}  // namespace app

#endif  // BUSYPLOT_APP_EDIT_MODE_H_

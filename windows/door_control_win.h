// What both links of a door on Windows share: the console's control
// events (Ctrl-C, Ctrl-Break, the closing of the door's console window),
// which end the run as on the console, and the clock and date.
#ifndef BUSYPLOT_WINDOWS_DOOR_CONTROL_WIN_H_
#define BUSYPLOT_WINDOWS_DOOR_CONTROL_WIN_H_

#include <cstdint>

#include "console/console.h"

namespace windows {

// The process's control handler while a link is open; only one may be.
class DoorControl {
 public:
  // `wake`, called on the handler's thread after an event, ends the link's
  // waits.
  explicit DoorControl(void (*wake)());
  ~DoorControl();  // a closing console is let go once the run has ended
  DoorControl(const DoorControl&) = delete;
  DoorControl& operator=(const DoorControl&) = delete;

  // The ending status an event has asked for since the last call (128 + 1
  // for a close, 255 for an interrupt); 0 when none.
  static int Take();
};

// Milliseconds on a clock that never steps back.
int64_t DoorNowMs();
console::Date DoorToday();

}  // namespace windows

#endif  // BUSYPLOT_WINDOWS_DOOR_CONTROL_WIN_H_

// The Windows console's key events to the PC's key codes. A pure function
// over a record shaped like the console's KEY_EVENT_RECORD, so that it
// builds and is tested on every platform; the Windows console feeds it what
// ReadConsoleInputW gives.
#ifndef BUSYPLOT_WINDOWS_KEY_EVENTS_WIN_H_
#define BUSYPLOT_WINDOWS_KEY_EVENTS_WIN_H_

#include <cstdint>
#include <optional>

#include "console/console.h"

namespace windows {

// The control-key state bits of a key event, with the Windows values.
constexpr uint32_t kRightAltPressed = 0x0001;
constexpr uint32_t kLeftAltPressed = 0x0002;
constexpr uint32_t kRightCtrlPressed = 0x0004;
constexpr uint32_t kLeftCtrlPressed = 0x0008;
constexpr uint32_t kShiftPressed = 0x0010;
constexpr uint32_t kEnhancedKey = 0x0100;

// The fields of a KEY_EVENT_RECORD that tell a key.
struct KeyEvent {
  bool key_down = true;
  uint16_t virtual_key = 0;   // VK_*
  uint16_t scan_code = 0;     // the keyboard's scan code (0 when not given)
  char16_t character = 0;     // the UTF-16 character the layout gives
  uint32_t control_keys = 0;  // the k*Pressed bits above
};

// The PC key of one key event, or nothing (a release, a modifier alone, a
// character code page 437 has no code for, a key the PC has no code for).
// Ctrl-C and Ctrl-Break give the PC's Ctrl-Break.
std::optional<console::Input> TranslateKeyEvent(const KeyEvent& event);

}  // namespace windows

#endif  // BUSYPLOT_WINDOWS_KEY_EVENTS_WIN_H_

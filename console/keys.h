// The PC keyboard's key codes, as the keyboard service gives them: plain
// characters, and the scan codes of extended keys (read after a 0). Every
// part of the program and its tests takes them from here.
#ifndef BUSYPLOT_CONSOLE_KEYS_H_
#define BUSYPLOT_CONSOLE_KEYS_H_

#include <cstdint>

namespace console::keys {

// Plain characters.
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;

// Scan codes of extended keys.
constexpr uint8_t kCtrl2 = 3;  // Ctrl-2: NUL on a terminal
constexpr uint8_t kAltD = 32;
constexpr uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63;
constexpr uint8_t kF6 = 64, kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68;
constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77;
constexpr uint8_t kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;

// Every scan code a terminal's keys are turned into.
constexpr uint8_t kScanCodes[] = {kCtrl2, kAltD, kF1,   kF2,  kF3,   kF4,   kF5,   kF6,
                                  kF7,    kF8,   kF9,   kF10, kHome, kUp,   kPgUp, kLeft,
                                  kRight, kEnd,  kDown, kPgDn, kIns, kDel};

}  // namespace console::keys

#endif  // BUSYPLOT_CONSOLE_KEYS_H_

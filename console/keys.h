// The PC keyboard's key codes, as the keyboard service gives them: plain
// characters, and the scan codes of extended keys (read after a 0). Every
// part of the program and its tests takes them from here.
#ifndef BUSYPLOT_CONSOLE_KEYS_H_
#define BUSYPLOT_CONSOLE_KEYS_H_

#include <cstdint>

namespace console::keys {

// Plain characters.
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;

// Scan codes of extended keys.
constexpr uint8_t kCtrl2 = 3;  // Ctrl-2: NUL on a terminal
constexpr uint8_t kAltD = 32;
constexpr uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63;
constexpr uint8_t kF6 = 64, kF7 = 65, kF8 = 66, kF9 = 67, kF10 = 68;
constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77;
constexpr uint8_t kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;

// The PC's other extended codes, which the Windows console's keys give too.
constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kCenter = 76;  // keypad 5 with Num Lock off
constexpr uint8_t kF11 = 133, kF12 = 134;
// F1..F10 with a modifier: the first code, then one more per key.
constexpr uint8_t kShiftF1 = 84, kCtrlF1 = 94, kAltF1 = 104;
constexpr uint8_t kShiftF11 = 135, kShiftF12 = 136, kCtrlF11 = 137, kCtrlF12 = 138;
constexpr uint8_t kAltF11 = 139, kAltF12 = 140;
constexpr uint8_t kCtrlHome = 119, kCtrlUp = 141, kCtrlPgUp = 132, kCtrlLeft = 115;
constexpr uint8_t kCtrlRight = 116, kCtrlEnd = 117, kCtrlDown = 145, kCtrlPgDn = 118;
constexpr uint8_t kCtrlIns = 146, kCtrlDel = 147;
constexpr uint8_t kAltHome = 151, kAltUp = 152, kAltPgUp = 153, kAltLeft = 155;
constexpr uint8_t kAltRight = 157, kAltEnd = 159, kAltDown = 160, kAltPgDn = 161;
constexpr uint8_t kAltIns = 162, kAltDel = 163;
// Alt with the top row: 1..9 from kAlt1 on, then 0, minus and equals.
constexpr uint8_t kAlt1 = 120, kAlt0 = 129, kAltMinus = 130, kAltEquals = 131;
// Alt with a letter: the letter key's scan code, A to Z.
constexpr uint8_t kAltLetters[26] = {30, 48, 46, kAltD, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16,    19, 31, 20, 22, 47, 17, 45, 21, 44};

// Every scan code a terminal's keys are turned into.
constexpr uint8_t kScanCodes[] = {kCtrl2, kAltD, kF1,   kF2,  kF3,   kF4,   kF5,   kF6,
                                  kF7,    kF8,   kF9,   kF10, kHome, kUp,   kPgUp, kLeft,
                                  kRight, kEnd,  kDown, kPgDn, kIns, kDel};

}  // namespace console::keys

#endif  // BUSYPLOT_CONSOLE_KEYS_H_

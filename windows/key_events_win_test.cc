/*
 * Runs single key events through TranslateKeyEvent and compares each result with the PC code its
 * table row expects. gtest makes one test of every row, named after the row. Both the result and
 * the expectation go through Describe first, so a failure shows readable text instead of the bytes
 * of an Input. The translation keeps no state between calls, so the rows may run in any order or
 * alone. Expected extended codes are written as plain numbers, not as the constants of
 * console/keys.h, so a wrong constant there fails here too.
 */
#include "windows/key_events_win.h"

#include <gtest/gtest.h>

#include <string>

namespace windows {

using console::Input;
namespace {

// Left-hand bits stand for Alt and Ctrl in most rows. HeldModifiers accepts either side, and the
// rows RightAltD and CtrlCWithoutCharacter name the right-hand bits to hold it to that.
constexpr uint32_t kAlt = kLeftAltPressed, kCtrl = kLeftCtrlPressed, kShift = kShiftPressed;
// Windows reports AltGr as right Alt plus left Ctrl (0x0001 | 0x0008 = 0x0009), so both alt and
// ctrl come out held and a typed character wins over the Alt codes.
constexpr uint32_t kAltGr = kRightAltPressed | kLeftCtrlPressed;

struct KeyCase {
  // Becomes part of a gtest test name, so it must be unique in the table and hold only letters,
  // digits or underscores.
  const char* name;
  KeyEvent event;
  // Empty where the event must give no key at all.
  std::optional<Input> expected;
};

// A press; releases are spelled out as KeyEvent in their rows, since key_down is fixed to true
// here.
KeyEvent Down(uint16_t vk, uint16_t scan, char16_t ch, uint32_t keys = 0) {
  // Filled by position: virtual_key and scan_code have the same type, so swapping them, here or in
  // the struct, would still compile.
  return KeyEvent{true, vk, scan, ch, keys};
}

std::string Describe(const std::optional<Input>& in) {
  if (!in) return "nothing";
  // The kind is tested before the code, so two breaks compare equal whatever code they carry.
  if (in->kind == Input::Kind::kBreak) return "Ctrl-Break";
  // The "0," keeps extended codes apart from characters of the same number: F10 gives "0,68" and a
  // typed D gives "68". The parentheses matter, as + binds tighter than ?: and the number would
  // otherwise be lost from extended keys.
  return (in->extended ? "0," : "") + std::to_string(in->code);
}

// Empty: it only ties the row type to TEST_P.
class TranslateKeyEventTest : public testing::TestWithParam<KeyCase> {};

TEST_P(TranslateKeyEventTest, GivesThePcCode) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(Describe(TranslateKeyEvent(c.event)), Describe(c.expected)) << c.name;
}

// Rows also pin the arithmetic and the order of the tests in the translation. CtrlF10 is 0x79 -
// 0x70 = 9 steps past Ctrl-F1, hence 94 + 9 = 103. AltAOnAzertyKeyOfQ expects 16, its scan code
// 0x10, while AltZ has scan code 0 and falls back to entry 25 of the letter table, 44.
const KeyCase kKeyCases[] = {
    // Function keys alone and with each modifier.
    {"F1", Down(0x70, 0x3B, 0), Input::Extended(59)},
    {"F2", Down(0x71, 0x3C, 0), Input::Extended(60)},
    {"F3", Down(0x72, 0x3D, 0), Input::Extended(61)},
    {"F10", Down(0x79, 0x44, 0), Input::Extended(68)},
    {"ShiftF1", Down(0x70, 0x3B, 0, kShift), Input::Extended(84)},
    {"CtrlF10", Down(0x79, 0x44, 0, kCtrl), Input::Extended(103)},
    {"AltF2", Down(0x71, 0x3C, 0, kAlt), Input::Extended(105)},
    {"F11", Down(0x7A, 0x57, 0), Input::Extended(133)},
    {"F12", Down(0x7B, 0x58, 0), Input::Extended(134)},
    // The grey keys (enhanced), and the keypad's with Num Lock off, which a
    // tty under wine reports without the enhanced flag.
    {"Up", Down(0x26, 0x48, 0, kEnhancedKey), Input::Extended(72)},
    {"Down", Down(0x28, 0x50, 0, kEnhancedKey), Input::Extended(80)},
    {"Left", Down(0x25, 0x4B, 0, kEnhancedKey), Input::Extended(75)},
    {"Right", Down(0x27, 0x4D, 0, kEnhancedKey), Input::Extended(77)},
    {"KeypadLeft", Down(0x25, 0x4B, 0), Input::Extended(75)},
    {"Home", Down(0x24, 0x47, 0, kEnhancedKey), Input::Extended(71)},
    {"End", Down(0x23, 0x4F, 0, kEnhancedKey), Input::Extended(79)},
    {"PgUp", Down(0x21, 0x49, 0, kEnhancedKey), Input::Extended(73)},
    {"PgDn", Down(0x22, 0x51, 0, kEnhancedKey), Input::Extended(81)},
    {"Ins", Down(0x2D, 0x52, 0, kEnhancedKey), Input::Extended(82)},
    {"Del", Down(0x2E, 0x53, 0, kEnhancedKey), Input::Extended(83)},
    {"KeypadDel", Down(0x2E, 0x53, 0), Input::Extended(83)},
    {"Keypad5", Down(0x0C, 0x4C, 0), Input::Extended(76)},
    {"ShiftLeft", Down(0x25, 0x4B, 0, kEnhancedKey | kShift), Input::Extended(75)},
    {"CtrlLeft", Down(0x25, 0x4B, 0, kEnhancedKey | kCtrl), Input::Extended(115)},
    {"CtrlRight", Down(0x27, 0x4D, 0, kEnhancedKey | kCtrl), Input::Extended(116)},
    {"CtrlHome", Down(0x24, 0x47, 0, kEnhancedKey | kCtrl), Input::Extended(119)},
    {"CtrlDel", Down(0x2E, 0x53, 0, kEnhancedKey | kCtrl), Input::Extended(147)},
    {"AltUp", Down(0x26, 0x48, 0, kEnhancedKey | kAlt), Input::Extended(152)},
    {"AltDel", Down(0x2E, 0x53, 0, kEnhancedKey | kAlt), Input::Extended(163)},
    {"AltKeypadDigitIsNumberEntry", Down(0x24, 0x47, 0, kAlt), std::nullopt},
    {"CtrlAltDel", Down(0x2E, 0x53, 0, kEnhancedKey | kAlt | kCtrl), std::nullopt},
    // Alt-letters are the letter key's scan code, whatever the layout
    // calls it; without a scan code, the US key of that letter.
    {"AltD", Down('D', 0x20, 'd', kAlt), Input::Extended(32)},
    {"RightAltD", Down('D', 0x20, 'd', kRightAltPressed), Input::Extended(32)},
    {"AltDInjectedWithoutScanCode", Down('D', 0, 0, kAlt), Input::Extended(32)},
    {"AltQ", Down('Q', 0x10, 'q', kAlt), Input::Extended(16)},
    {"AltAOnAzertyKeyOfQ", Down('A', 0x10, 'a', kAlt), Input::Extended(16)},
    {"AltM", Down('M', 0x32, 'm', kAlt), Input::Extended(50)},
    {"AltZ", Down('Z', 0, 0, kAlt), Input::Extended(44)},
    {"Alt1", Down('1', 0x02, '1', kAlt), Input::Extended(120)},
    {"Alt0", Down('0', 0x0B, '0', kAlt), Input::Extended(129)},
    {"AltEquals", Down(0xBB, 0x0D, '=', kAlt), Input::Extended(131)},
    {"AltCommaIsNoKey", Down(0xBC, 0x33, ',', kAlt), std::nullopt},
    // Characters, in code page 437.
    {"LetterD", Down('D', 0x20, 'D', kShift), Input::Key('D')},
    {"LetterS", Down('S', 0x1F, 's'), Input::Key('s')},
    {"Blank", Down(0x20, 0x39, ' '), Input::Key(' ')},
    {"Digit", Down('7', 0x08, '7'), Input::Key('7')},
    {"KeypadDigit", Down(0x67, 0x47, '7'), Input::Key('7')},
    {"Enter", Down(0x0D, 0x1C, '\r'), Input::Key(13)},
    {"KeypadEnter", Down(0x0D, 0x1C, '\r', kEnhancedKey), Input::Key(13)},
    {"Backspace", Down(0x08, 0x0E, 8), Input::Key(8)},
    {"Escape", Down(0x1B, 0x01, 0x1B), Input::Key(27)},
    {"EscapeWithoutCharacter", Down(0x1B, 0x01, 0), Input::Key(27)},
    {"EnterWithoutCharacter", Down(0x0D, 0x1C, 0), Input::Key(13)},
    {"CtrlA", Down('A', 0x1E, 1, kCtrl), Input::Key(1)},
    {"CtrlBackspace", Down(0x08, 0x0E, 0x7F, kCtrl), Input::Key(127)},
    {"Ctrl2", Down('2', 0x03, 0, kCtrl), Input::Extended(3)},
    {"ShiftTab", Down(0x09, 0x0F, 0, kShift), Input::Extended(15)},
    {"UUmlaut", Down(0xBA, 0x1A, u'\u00FC'), Input::Key(0x81)},
    {"PoundSign", Down('3', 0x04, u'\u00A3', kShift), Input::Key(0x9C)},
    {"AltGrBackslash", Down(0xDB, 0x0C, '\\', kAltGr), Input::Key('\\')},
    {"AltGrEuroHasNoCode", Down('E', 0x12, u'\u20AC', kAltGr), std::nullopt},
    {"EuroHasNoCode", Down(0, 0, u'\u20AC'), std::nullopt},
    {"LoneSurrogate", Down(0, 0, u'\xD83D'), std::nullopt},
    {"BoxDrawingIsItsCode", Down(0, 0, u'\u2588'), Input::Key(0xDB)},
    // Ctrl-C (a character 3 where the console does not take it) and
    // Ctrl-Break are the PC's Ctrl-Break.
    {"CtrlC", Down('C', 0x2E, 3, kCtrl), Input::Break()},
    {"CtrlCWithoutCharacter", Down('C', 0x2E, 0, kRightCtrlPressed), Input::Break()},
    {"CharacterThreeWithoutCtrl", Down(0, 0, 3), Input::Break()},
    {"CtrlBreak", Down(0x03, 0x46, 3, kCtrl | kEnhancedKey), Input::Break()},
    // Nothing: releases, modifiers alone, keys the PC does not have.
    {"ReleaseOfD", KeyEvent{false, 'D', 0x20, 'd', 0}, std::nullopt},
    {"ReleaseOfF1", KeyEvent{false, 0x70, 0x3B, 0, 0}, std::nullopt},
    {"ShiftAlone", Down(0x10, 0x2A, 0, kShift), std::nullopt},
    {"CtrlAlone", Down(0x11, 0x1D, 0, kCtrl), std::nullopt},
    {"AltAlone", Down(0x12, 0x38, 0, kAlt), std::nullopt},
    {"CapsLock", Down(0x14, 0x3A, 0), std::nullopt},
    {"WindowsKey", Down(0x5B, 0x5B, 0, kEnhancedKey), std::nullopt},
    // Alt and keypad digits: the character comes with the release of Alt.
    {"AltNumberEntry", KeyEvent{false, 0x12, 0x38, u'\u2591', 0}, Input::Key(0xB0)},
};

// Must stay below the table: ValuesIn copies the rows during static initialisation, which runs
// from top to bottom within a file.
INSTANTIATE_TEST_SUITE_P(Keys, TranslateKeyEventTest, testing::ValuesIn(kKeyCases),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                           // Without this the tests would be numbered by row, and adding a row in
                           // the middle would rename those after it.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace windows

// Key events of the Windows console to PC key codes: the keys the PC's
// keyboard service reports as extended (a 0, then a code) are looked up by
// virtual-key code and the modifiers held, with the codes the PC gives for
// each combination; everything else is the character the keyboard layout
// produced, in code page 437.
#include "windows/key_events_win.h"

#include "console/cp437.h"
#include "console/keys.h"

namespace windows {

using console::Input;
namespace {

using namespace console::keys;

// Virtual-key codes (the values of the Windows headers).
constexpr uint16_t kVkCancel = 0x03, kVkBack = 0x08, kVkTab = 0x09, kVkClear = 0x0C;
constexpr uint16_t kVkReturn = 0x0D, kVkMenu = 0x12, kVkEscape = 0x1B;
constexpr uint16_t kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
constexpr uint16_t kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr uint16_t kVkInsert = 0x2D, kVkDelete = 0x2E;
constexpr uint16_t kVkF1 = 0x70, kVkF10 = 0x79, kVkF11 = 0x7A, kVkF12 = 0x7B;
constexpr uint16_t kVkOemPlus = 0xBB, kVkOemMinus = 0xBD;

constexpr uint8_t kNone = 0;

// The PC's extended codes of a key: alone (or with Shift, where the PC
// gives the same), with Shift, with Ctrl, with Alt. 0: no code.
struct Codes {
  uint16_t virtual_key;
  uint8_t plain, shift, ctrl, alt;
};

constexpr Codes kExtendedKeys[] = {
    {kVkHome, kHome, kHome, kCtrlHome, kAltHome},
    {kVkUp, kUp, kUp, kCtrlUp, kAltUp},
    {kVkPrior, kPgUp, kPgUp, kCtrlPgUp, kAltPgUp},
    {kVkLeft, kLeft, kLeft, kCtrlLeft, kAltLeft},
    {kVkClear, kCenter, kCenter, kNone, kNone},
    {kVkRight, kRight, kRight, kCtrlRight, kAltRight},
    {kVkEnd, kEnd, kEnd, kCtrlEnd, kAltEnd},
    {kVkDown, kDown, kDown, kCtrlDown, kAltDown},
    {kVkNext, kPgDn, kPgDn, kCtrlPgDn, kAltPgDn},
    {kVkInsert, kIns, kIns, kCtrlIns, kAltIns},
    {kVkDelete, kDel, kDel, kCtrlDel, kAltDel},
    {kVkF11, kF11, kShiftF11, kCtrlF11, kAltF11},
    {kVkF12, kF12, kShiftF12, kCtrlF12, kAltF12},
};

bool IsLetterScanCode(uint16_t scan) {
  for (uint8_t code : kAltLetters)
    if (code == scan) return true;
  return false;
}

// The code page 437 code of a typed character. Control characters (Enter,
// Backspace, Ctrl-letters) are their own codes.
std::optional<Input> Character(char16_t character) {
  if (character < 0x20 || character == 0x7F) return Input::Key(static_cast<uint8_t>(character));
  const int code = console::Utf8ToCp437(character);
  if (code < 0) return std::nullopt;
  return Input::Key(static_cast<uint8_t>(code));
}

std::optional<Input> ExtendedOrNone(uint8_t code) {
  if (code == kNone) return std::nullopt;
  return Input::Extended(code);
}

// Alt with a key: the PC gives the key's scan code for letters, kAlt1 to
// kAltEquals for the top row's digits, minus and equals; nothing for the
// rest.
std::optional<Input> AltKey(const KeyEvent& event) {
  const uint16_t vk = event.virtual_key;
  if (vk >= 'A' && vk <= 'Z') {
    // The scan code names the key where the layout moves letters about.
    if (IsLetterScanCode(event.scan_code)) return Input::Extended(static_cast<uint8_t>(event.scan_code));
    return Input::Extended(kAltLetters[vk - 'A']);
  }
  if (vk >= '1' && vk <= '9') return Input::Extended(static_cast<uint8_t>(kAlt1 + (vk - '1')));
  if (vk == '0') return Input::Extended(kAlt0);
  if (vk == kVkOemMinus) return Input::Extended(kAltMinus);
  if (vk == kVkOemPlus) return Input::Extended(kAltEquals);
  return std::nullopt;
}

// The modifiers held with a key.
struct Held {
  bool alt, ctrl, shift;
};

Held HeldModifiers(uint32_t control_keys) {
  return Held{(control_keys & (kLeftAltPressed | kRightAltPressed)) != 0,
              (control_keys & (kLeftCtrlPressed | kRightCtrlPressed)) != 0, (control_keys & kShiftPressed) != 0};
}

// A release gives nothing, except that a character typed as Alt and keypad
// digits arrives with the release of Alt.
std::optional<Input> ReleasedKey(const KeyEvent& event) {
  if (event.virtual_key == kVkMenu && event.character != 0) return Character(event.character);
  return std::nullopt;
}

// Ctrl-Break, or Ctrl-C. Character 3 is Ctrl-C also where the console
// reports no Ctrl with it (wine on a tty).
bool IsBreak(const KeyEvent& event, Held held) {
  const uint16_t vk = event.virtual_key;
  return vk == kVkCancel || event.character == 3 || (held.ctrl && !held.alt && vk == 'C');
}

// F1 to F10 (n from 0): one code for each modifier; none for Ctrl and Alt
// together.
std::optional<Input> FunctionKey(int n, Held held) {
  if (held.alt && held.ctrl) return std::nullopt;
  if (held.alt) return Input::Extended(static_cast<uint8_t>(kAltF1 + n));
  if (held.ctrl) return Input::Extended(static_cast<uint8_t>(kCtrlF1 + n));
  if (held.shift) return Input::Extended(static_cast<uint8_t>(kShiftF1 + n));
  return Input::Extended(static_cast<uint8_t>(kF1 + n));
}

const Codes* FindExtendedKey(uint16_t virtual_key) {
  for (const Codes& key : kExtendedKeys)
    if (key.virtual_key == virtual_key) return &key;
  return nullptr;
}

// A key of the table with the modifiers held.
std::optional<Input> ExtendedKey(const Codes& key, const KeyEvent& event, Held held) {
  if (held.alt && held.ctrl) return std::nullopt;
  if (held.alt) {
    // Alt with a keypad key (not the grey keys) types a character by its
    // number: that comes with the release of Alt.
    const uint16_t vk = event.virtual_key;
    const bool keypad = (event.control_keys & kEnhancedKey) == 0 && vk != kVkF11 && vk != kVkF12;
    return keypad ? std::nullopt : ExtendedOrNone(key.alt);
  }
  if (held.ctrl) return ExtendedOrNone(key.ctrl);
  return ExtendedOrNone(held.shift ? key.shift : key.plain);
}

// Keys whose character a console may leave out (Esc on a terminal).
std::optional<Input> UnspelledKey(uint16_t virtual_key) {
  switch (virtual_key) {
    case kVkEscape:
      return Input::Key(kEsc);
    case kVkReturn:
      return Input::Key(kEnter);
    case kVkBack:
      return Input::Key(kBackspace);
    case kVkTab:
      return Input::Key(kTab);
    default:
      return std::nullopt;
  }
}

// The keys the PC gives no extended code for, and Shift-Tab and Ctrl-2.
std::optional<Input> OtherKey(const KeyEvent& event, Held held) {
  const uint16_t vk = event.virtual_key;
  if (vk == kVkTab && held.shift && !held.ctrl) return Input::Extended(kShiftTab);
  // Ctrl-2: the PC's NUL key, 0 and then 3.
  if (vk == '2' && held.ctrl && event.character == 0) return Input::Extended(kCtrl2);
  if (event.character != 0) return Character(event.character);
  if (held.ctrl) return std::nullopt;
  return UnspelledKey(vk);
}

}  // namespace

std::optional<Input> TranslateKeyEvent(const KeyEvent& event) {
  const uint16_t vk = event.virtual_key;
  const Held held = HeldModifiers(event.control_keys);
  if (!event.key_down) return ReleasedKey(event);
  if (IsBreak(event, held)) return Input::Break();
  // AltGr (Ctrl and Alt together) with a character: the layout's character.
  if (held.alt && held.ctrl && event.character != 0) return Character(event.character);
  if (vk >= kVkF1 && vk <= kVkF10) return FunctionKey(vk - kVkF1, held);
  if (const Codes* key = FindExtendedKey(vk)) return ExtendedKey(*key, event, held);
  if (held.alt && !held.ctrl) return AltKey(event);
  return OtherKey(event, held);
}

}  // namespace windows

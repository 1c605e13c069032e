// Code page 437 to Unicode: every one of the 256 codes is a printable
// character, so no byte of screen memory can reach a terminal as a control.
#include "console/cp437.h"

#include <string>

namespace console {
namespace {

// 0x00 and 0xFF are blanks; 0x01..0x1F and 0x7F are the PC's glyphs.
constexpr const char* kCp437Utf8[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•",  // 0x00
    "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",  // 0x08
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨",  // 0x10
    "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",  // 0x18
    " ", "!", "\"", "#", "$", "%", "&", "'",  // 0x20
    "(", ")", "*", "+", ",", "-", ".", "/",  // 0x28
    "0", "1", "2", "3", "4", "5", "6", "7",  // 0x30
    "8", "9", ":", ";", "<", "=", ">", "?",  // 0x38
    "@", "A", "B", "C", "D", "E", "F", "G",  // 0x40
    "H", "I", "J", "K", "L", "M", "N", "O",  // 0x48
    "P", "Q", "R", "S", "T", "U", "V", "W",  // 0x50
    "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 0x58
    "`", "a", "b", "c", "d", "e", "f", "g",  // 0x60
    "h", "i", "j", "k", "l", "m", "n", "o",  // 0x68
    "p", "q", "r", "s", "t", "u", "v", "w",  // 0x70
    "x", "y", "z", "{", "|", "}", "~", "⌂",  // 0x78
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç",  // 0x80
    "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",  // 0x88
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù",  // 0x90
    "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",  // 0x98
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º",  // 0xA0
    "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",  // 0xA8
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖",  // 0xB0
    "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",  // 0xB8
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟",  // 0xC0
    "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",  // 0xC8
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫",  // 0xD0
    "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",  // 0xD8
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ",  // 0xE0
    "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",  // 0xE8
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈",  // 0xF0
    "°", "∙", "·", "√", "ⁿ", "²", "■", " ",  // 0xF8
};

}  // namespace

const char* Cp437ToUtf8(uint8_t code) { return kCp437Utf8[code]; }

int Utf8ToCp437(uint32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<int>(code_point);
  for (int i = 0; i < 256; ++i) {
    if (i == 0 || i == 0xFF) continue;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(kCp437Utf8[i]);
    uint32_t cp = 0;
    if (s[0] < 0x80) cp = s[0];
    else if ((s[0] & 0xE0) == 0xC0) cp = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
    else cp = ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
    if (cp == code_point) return i;
  }
  return -1;
}

std::string ToUtf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) out += Cp437ToUtf8(static_cast<uint8_t>(c));
  return out;
}

}  // namespace console

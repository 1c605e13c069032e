// The text rules shared by the dates and the title.
#include "usagelog/text.h"

#include <cstdint>
#include <string>

namespace usagelog {
namespace {

// The value of a hexadecimal digit of either case, or -1.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string FirstChars(const std::string& text, int n) {
  if (n <= 0) return std::string();
  return text.substr(0, static_cast<size_t>(n));
}

std::string LastChars(const std::string& text, int n) {
  if (n <= 0) return std::string();
  size_t count = static_cast<size_t>(n);
  if (count >= text.size()) return text;
  return text.substr(text.size() - count);
}

std::string DecimalText(long value) { return std::to_string(value); }

int16_t TextToNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return 0;  // no digits at all
  // Unsigned arithmetic kept to 16 bits, so any number of digits wraps
  // exactly as a 16-bit machine word would.
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    int digit = HexDigitValue(text[i]);
    if (digit < 0 || digit >= base) return 0;
    value = (value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit)) & 0xFFFFu;
  }
  if (negative) value = (0x10000u - value) & 0xFFFFu;
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

}  // namespace usagelog

// The SAUCE record, version 00: fixed fields at fixed offsets, texts padded
// with blanks, numbers little-endian, the font name padded with zeros.
#include "print/sauce.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

namespace print {
namespace {

constexpr char kEndOfFile = 0x1A;
constexpr uint8_t kDataTypeCharacter = 1;
constexpr uint8_t kFileTypeAnsi = 1;
constexpr uint8_t kNoFlags = 0;  // iCE colour off: bit 7 of a colour blinks

// `text` cut or padded with `pad` to `width` bytes.
std::string Field(std::string_view text, size_t width, char pad = ' ') {
  std::string out(text.substr(0, width));
  out.resize(width, pad);
  return out;
}

std::string LittleEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace

std::string WithSauce(const std::string& bulletin, const console::Date& date) {
  char day[16];
  std::snprintf(day, sizeof day, "%04d%02d%02d", date.year % 10000, date.month % 100,
                date.day % 100);
  std::string record = "SAUCE00";
  record += Field("Hourly system usage", 35);  // title
  record += Field("", 20);                     // author
  record += Field("busyplot", 20);             // group
  record += Field(day, 8);
  record += LittleEndian(static_cast<uint32_t>(bulletin.size()), 4);
  record += static_cast<char>(kDataTypeCharacter);
  record += static_cast<char>(kFileTypeAnsi);
  record += LittleEndian(console::kColumns, 2);  // TInfo1: the width
  record += LittleEndian(console::kRows, 2);     // TInfo2: the lines
  record += LittleEndian(0, 2) + LittleEndian(0, 2);
  record += '\0';  // no comment lines
  record += static_cast<char>(kNoFlags);
  record += Field("IBM VGA", 22, '\0');
  return bulletin + kEndOfFile + record;
}

}  // namespace print

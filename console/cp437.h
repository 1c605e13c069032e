// Code page 437, the PC's character set, to and from Unicode.
#ifndef BUSYPLOT_CONSOLE_CP437_H_
#define BUSYPLOT_CONSOLE_CP437_H_

#include <cstdint>
#include <string>

namespace console {

// The UTF-8 form of a code page 437 code; always printable.
const char* Cp437ToUtf8(uint8_t code);
// The code page 437 code of a Unicode character, or -1 when it has none.
// Control characters have none.
int Utf8ToCp437(uint32_t code_point);
// A whole text of code page 437 bytes in UTF-8.
std::string ToUtf8(const std::string& cp437);

}  // namespace console

#endif  // BUSYPLOT_CONSOLE_CP437_H_

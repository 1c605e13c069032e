// The nearest 7-bit ASCII character of each code page 437 code, for
// terminals and mail that know no other: "|", "-" and "+" for every line
// (single and double), "#" for the full block.
#ifndef BUSYPLOT_TERMINAL_ASCII_GLYPHS_H_
#define BUSYPLOT_TERMINAL_ASCII_GLYPHS_H_

#include <cstdint>

namespace terminal {

// A printable ASCII character (0x20..0x7E) for any code.
char AsciiGlyph(uint8_t code);

}  // namespace terminal

#endif  // BUSYPLOT_TERMINAL_ASCII_GLYPHS_H_

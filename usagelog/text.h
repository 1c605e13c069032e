// The text rules shared by the dates and the title: first and last
// characters, decimal text, and text to a signed 16-bit number.
#ifndef BUSYPLOT_USAGELOG_TEXT_H_
#define BUSYPLOT_USAGELOG_TEXT_H_

#include <cstdint>
#include <string>

namespace usagelog {

// The first or last n characters; the whole text when it is shorter.
std::string FirstChars(const std::string& text, int n);
std::string LastChars(const std::string& text, int n);
// Decimal, no blanks, "-" when negative.
std::string DecimalText(long value);
// Leading blanks skipped, an optional "+" or "-", then decimal digits or "$"
// and hexadecimal digits to the end of the text; kept in its low 16 bits.
// Anything else, the empty text included, gives 0.
int16_t TextToNumber(const std::string& text);

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_TEXT_H_

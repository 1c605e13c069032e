// The screen as text: plain UTF-8 (or another charset), with the PC colours
// as SGR codes, or as an ANSI bulletin in code page 437. Drawn with the
// terminal's own glyphs and colour changes (terminal/pen.h).
#ifndef BUSYPLOT_PRINT_TEXT_PRINT_H_
#define BUSYPLOT_PRINT_TEXT_PRINT_H_

#include <cstdint>
#include <string>

#include "console/console.h"
#include "terminal/charset.h"

namespace print {

// How a screen is printed as text.
enum class TextForm : uint8_t {
  kText,  // UTF-8 text, each row's trailing blanks removed, "\n" after each
  kAnsi,  // UTF-8 with the PC colours as SGR codes, reset at each row's end
  kAns,   // code page 437 bytes with ANSI colours (bold for a bright
          // foreground), CR LF between rows (none after the last, which
          // would scroll a 25-row screen), ending with a reset: a bulletin
};

// All 25 rows of `screen` in `form`, the text and ANSI forms in `charset`
// (the bulletin is always code page 437).
std::string PrintScreen(const console::Screen& screen, TextForm form,
                        terminal::Charset charset = terminal::Charset::kUtf8);

}  // namespace print

#endif  // BUSYPLOT_PRINT_TEXT_PRINT_H_

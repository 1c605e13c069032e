// Terminal input bytes to the PC's keys: the escape sequences of the common
// terminals (xterm, rxvt, tmux, screen, the Linux console), mouse reports,
// and UTF-8 characters as their code page 437 codes. A pure function: the
// terminal console reads the bytes, tests feed it strings.
#ifndef BUSYPLOT_CONSOLE_KEY_DECODER_H_
#define BUSYPLOT_CONSOLE_KEY_DECODER_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace console {

// Decodes as many whole keys from the front of `bytes` as it can, appends
// them to `out`, and returns how many bytes they took (dropped sequences
// included). A sequence cut short at the end is left for the caller to keep
// until more bytes come; when `idle` (no byte came for about 50 ms) it is
// settled instead: a lone ESC is the ESC key, anything else is dropped.
size_t DecodeKeys(std::string_view bytes, bool idle, std::vector<Input>& out);

}  // namespace console

#endif  // BUSYPLOT_CONSOLE_KEY_DECODER_H_

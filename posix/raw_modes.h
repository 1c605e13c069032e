// The terminal's modes while the program runs: the terminal's own, with
// each flag that would stand between a key and the program turned off.
#ifndef BUSYPLOT_POSIX_RAW_MODES_H_
#define BUSYPLOT_POSIX_RAW_MODES_H_

#include <termios.h>

namespace posix {

// `saved` (the terminal's own modes) in raw mode: no echo, no line
// buffering, no flow control, no signals from keys, no CR/NL translation.
termios RawModes(const termios& saved);

}  // namespace posix

#endif  // BUSYPLOT_POSIX_RAW_MODES_H_

// What the terminal console takes from the terminal and the environment:
// the terminal's modes while the program runs, its size, the lone-ESC wait.
#ifndef BUSYPLOT_POSIX_TERMINAL_SETTINGS_H_
#define BUSYPLOT_POSIX_TERMINAL_SETTINGS_H_

#include <termios.h>

namespace posix {

// `saved` (the terminal's own modes) in raw mode: no echo, no line
// buffering, no flow control, no signals from keys, no CR/NL translation.
termios RawModes(const termios& saved);

// The size of the terminal on `fd`; 80 x 25 when it does not say.
void QuerySize(int fd, int& columns, int& rows);

// How long a lone ESC waits for the rest of an escape sequence: 50 ms,
// unless ESCDELAY (milliseconds, as curses reads it) says otherwise.
int EscapeWait();

// Whether the environment variable `name` is set to something.
bool IsSet(const char* name);

}  // namespace posix

#endif  // BUSYPLOT_POSIX_TERMINAL_SETTINGS_H_

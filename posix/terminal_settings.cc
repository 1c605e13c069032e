#include "posix/terminal_settings.h"

#include <sys/ioctl.h>

#include <cstdlib>

#include "console/console.h"

namespace posix {

termios RawModes(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~(IXON      // Ctrl-S and Ctrl-Q are keys, not flow control
                   | ICRNL   // Enter arrives as it is sent (CR)
                   | INLCR | IGNCR
                   | ISTRIP  // keep the eighth bit: UTF-8
                   | BRKINT  // a line break condition sends no signal
                   | PARMRK | INPCK);
  raw.c_oflag &= ~OPOST;     // LF is a plain move down; the writer sends CR
  raw.c_lflag &= ~(ECHO      // keys are not shown
                   | ICANON  // bytes come as they are typed, not by lines
                   | ISIG    // Ctrl-C arrives as a key (the PC's Ctrl-Break)
                   | IEXTEN);  // Ctrl-V and Ctrl-O arrive as keys too
  raw.c_cc[VMIN] = 1;        // a read returns as soon as a byte is there
  raw.c_cc[VTIME] = 0;
  return raw;
}

void QuerySize(int fd, int& columns, int& rows) {
  winsize size{};
  columns = console::kColumns, rows = console::kRows;
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
    columns = size.ws_col, rows = size.ws_row;
}

int EscapeWait() {
  constexpr int kEscapeWaitMs = 50;
  constexpr int kLongestEscapeWaitMs = 10000;
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return kEscapeWaitMs;
  char* end = nullptr;
  const long ms = std::strtol(text, &end, 10);
  if (*end != '\0' || ms < 0 || ms > kLongestEscapeWaitMs) return kEscapeWaitMs;
  return static_cast<int>(ms);
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace posix

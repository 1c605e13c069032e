#include "posix/raw_modes.h"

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

}  // namespace posix

// The caller's link of a door on POSIX: the inherited telnet socket, or
// standard input and output (a pty the board made, or pipes). A pty is put
// in raw mode and given back; signals end the run as on the terminal.
#ifndef BUSYPLOT_POSIX_DOOR_LINK_POSIX_H_
#define BUSYPLOT_POSIX_DOOR_LINK_POSIX_H_

#include <termios.h>

#include "door/door_link.h"
#include "posix/signals.h"

namespace posix {

class PosixDoorLink : public door::DoorLink {
 public:
  // Reads `input_fd` and writes `output_fd` (the one socket, or standard
  // input and output). Installs the signal handlers (one console or link
  // at a time); throws std::system_error when it cannot.
  PosixDoorLink(int input_fd, int output_fd, bool socket);
  ~PosixDoorLink() override;
  PosixDoorLink(const PosixDoorLink&) = delete;
  PosixDoorLink& operator=(const PosixDoorLink&) = delete;

  Outcome Read(std::string& bytes, int timeout_ms) override;
  Outcome Write(std::string_view bytes, int timeout_ms, size_t& written) override;
  int EndingStatus() override { return ending_status_; }
  int Rows() override;
  int Columns() override;
  int64_t NowMs() override;
  console::Date Today() override;

 private:
  // kEnding or kResized once a signal has come; kDone otherwise.
  Outcome TakeSignals();
  ssize_t WriteSome(std::string_view bytes);

  int input_fd_, output_fd_;
  bool socket_;
  int write_fd_ = -1;  // the output opened again non-blocking, where it can be
  bool tty_ = false;
  termios saved_modes_{};
  int ending_status_ = 0;
  PipeSignalIgnored pipe_ignored_;
};

// Whether `fd` is a socket (the link DOOR32.SYS names must be one).
bool IsSocket(int fd);

}  // namespace posix

#endif  // BUSYPLOT_POSIX_DOOR_LINK_POSIX_H_

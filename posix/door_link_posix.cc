// The door's link on POSIX descriptors. Every wait polls the link and the
// signals' wake pipe; writes never block (MSG_DONTWAIT on the socket, a
// description of our own or O_NONBLOCK around the write elsewhere).
#include "posix/door_link_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "console/exit_status.h"
#include "posix/wait_ready.h"

namespace posix {
namespace {

winsize SizeOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) size = winsize{};
  return size;
}

// A description of the output's own, non-blocking, where the output is a
// terminal or a pipe (Linux opens a pipe anew through /proc); -1 otherwise.
int OpenOwnDescription(int fd) {
  char name[256];
  if (isatty(fd) && ttyname_r(fd, name, sizeof name) == 0)
    return open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return -1;
  std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
  return open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

PosixDoorLink::PosixDoorLink(int input_fd, int output_fd, bool socket)
    : input_fd_(input_fd), output_fd_(output_fd), socket_(socket) {
  tty_ = !socket && tcgetattr(input_fd, &saved_modes_) == 0;
  // The crash handler puts a pty's modes back; it writes nothing to a
  // caller (-1), whose terminal knows none of the terminal's modes.
  InstallSignalHandlers(input_fd, -1, saved_modes_);
  if (tty_) {
    termios raw = saved_modes_;
    raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK | INPCK);
    raw.c_oflag &= ~OPOST;  // LF is a plain move down; the writer sends CR
    raw.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(input_fd, TCSADRAIN, &raw);
  }
  if (!socket) write_fd_ = OpenOwnDescription(output_fd);
}

PosixDoorLink::~PosixDoorLink() {
  // As at the terminal console's end: the pty's Ctrl-C, Ctrl-\ and Ctrl-Z
  // come back with its modes, and their signals are held until the process
  // ends (signals.h).
  if (tty_) {
    HoldKeySignals();
    tcsetattr(input_fd_, TCSADRAIN, &saved_modes_);
  }
  if (write_fd_ >= 0) close(write_fd_);
  RemoveSignalHandlers();
}

door::DoorLink::Outcome PosixDoorLink::TakeSignals() {
  if (const int signal_number = TakeEndingSignal()) {
    ending_status_ = console::kExitSignalBase + signal_number;
    return Outcome::kEnding;
  }
  if (TakeSignal(SignalFlag::kInterrupt)) {
    ending_status_ = console::kExitBreak;
    return Outcome::kEnding;
  }
  TakeSignal(SignalFlag::kStop);  // no job control over a caller's link
  TakeSignal(SignalFlag::kContinue);
  if (TakeSignal(SignalFlag::kResize)) return Outcome::kResized;
  return Outcome::kDone;
}

door::DoorLink::Outcome PosixDoorLink::Read(std::string& bytes, int timeout_ms) {
  for (;;) {
    const Outcome signalled = TakeSignals();
    if (signalled != Outcome::kDone) return signalled;
    pollfd fds[2] = {{input_fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    const int ready = WaitReady(fds, 2, timeout_ms);
    if (ready == 0) return Outcome::kTimeout;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Outcome::kHangUp;
    }
    if (fds[1].revents) {
      DrainSignalWake();
      continue;
    }
    char buffer[4096];
    const ssize_t n = read(input_fd_, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
      return Outcome::kDone;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return Outcome::kHangUp;  // end of input, the socket closed, EIO on a pty
  }
}

ssize_t PosixDoorLink::WriteSome(std::string_view bytes) {
  if (socket_) return send(output_fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (write_fd_ >= 0) return write(write_fd_, bytes.data(), bytes.size());
  const int flags = fcntl(output_fd_, F_GETFL);
  if (flags >= 0) fcntl(output_fd_, F_SETFL, flags | O_NONBLOCK);
  const ssize_t n = write(output_fd_, bytes.data(), bytes.size());
  const int saved_errno = errno;
  if (flags >= 0) fcntl(output_fd_, F_SETFL, flags);
  errno = saved_errno;
  return n;
}

door::DoorLink::Outcome PosixDoorLink::Write(std::string_view bytes, int timeout_ms, size_t& written) {
  for (;;) {
    const Outcome signalled = TakeSignals();
    if (signalled == Outcome::kEnding) return signalled;
    if (signalled == Outcome::kResized) SetSignal(SignalFlag::kResize);  // for the next read
    const ssize_t n = WriteSome(bytes);
    if (n > 0) {
      written += static_cast<size_t>(n);
      return Outcome::kDone;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Outcome::kHangUp;
    const int fd = socket_ || write_fd_ < 0 ? output_fd_ : write_fd_;
    pollfd fds[2] = {{fd, POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
    const int ready = WaitReady(fds, 2, timeout_ms);
    if (ready == 0) return Outcome::kTimeout;
    if (ready > 0 && fds[1].revents) DrainSignalWake();
    if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR))) return Outcome::kHangUp;
  }
}

int PosixDoorLink::Rows() { return socket_ ? 0 : SizeOf(output_fd_).ws_row; }
int PosixDoorLink::Columns() { return socket_ ? 0 : SizeOf(output_fd_).ws_col; }

int64_t PosixDoorLink::NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

console::Date PosixDoorLink::Today() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return console::Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace posix

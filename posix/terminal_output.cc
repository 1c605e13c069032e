#include "posix/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "console/console.h"
#include "console/exit_status.h"
#include "posix/signals.h"
#include "posix/wait_ready.h"

namespace posix {
namespace {

// The longest the end waits for a terminal that has stopped reading.
constexpr int kGiveBackWaitMs = 1000;

long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// A description of the terminal of our own to write through, non-blocking:
// a terminal that has stopped reading then makes a write return instead of
// holding it, while the shell's description stays as it was. -1 when
// the output is no terminal or cannot be opened again (no permission).
int OpenOwnDescription(int fd) {
  char name[256];
  if (ttyname_r(fd, name, sizeof name) != 0) return -1;
  return open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// Throws RunEnded once SIGTERM, SIGHUP or SIGINT has come.
void EndIfSignalled() {
  if (const int signal_number = TakeEndingSignal())
    throw console::RunEnded{console::kExitSignalBase + signal_number};
  // Ctrl-Break's "^C" could not be shown either: its exit code alone.
  if (TakeSignal(SignalFlag::kInterrupt)) throw console::RunEnded{console::kExitBreak};
}

}  // namespace

void TerminalOutput::OpenOwn() {
  if (own_fd_ < 0) own_fd_ = OpenOwnDescription(fd_);
}

TerminalOutput::~TerminalOutput() {
  if (own_fd_ >= 0) close(own_fd_);
}

void TerminalOutput::WriteAll(const std::string& bytes) {
  const int fd = own_fd_ >= 0 ? own_fd_ : fd_;
  size_t done = 0;
  while (done < bytes.size()) {
    // A write on the shell's own description blocks while the terminal
    // takes nothing: a signal that came before it (during a slow file
    // operation) ends the run here, as one that comes during it breaks it.
    if (own_fd_ < 0) EndIfSignalled();
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // The terminal takes nothing for now. An ending signal, come before
      // or while waiting, ends the run instead of the wait.
      EndIfSignalled();
      pollfd fds[2] = {{fd, POLLOUT, 0}, {SignalWakeFd(), POLLIN, 0}};
      if (WaitReady(fds, 2, -1) > 0 && fds[1].revents) DrainSignalWake();
    } else if (n < 0 && errno == EINTR) {
      EndIfSignalled();
    } else {
      return;  // the terminal has gone (EIO after a hang-up): nothing to show
    }
  }
}

bool TerminalOutput::WriteBounded(const std::string& bytes) {
  // The shell's description is made non-blocking only for this write.
  const int fd = own_fd_ >= 0 ? own_fd_ : fd_;
  const int flags = own_fd_ >= 0 ? -1 : fcntl(fd_, F_GETFL);
  if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  // A terminal that kept a bounded write waiting in vain gets no second
  // wait: what it takes at once is all it gets.
  const long deadline = NowMs() + (stalled_ ? 0 : kGiveBackWaitMs);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    const long left = deadline - NowMs();
    pollfd out{fd, POLLOUT, 0};
    if (left <= 0 || WaitReady(&out, 1, static_cast<int>(left)) == 0) {
      stalled_ = true;
      break;
    }
  }
  if (flags >= 0) fcntl(fd_, F_SETFL, flags);
  return done == bytes.size();
}

}  // namespace posix

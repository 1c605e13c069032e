// poll, with select where the limit on open descriptors makes poll refuse.
#include "posix/wait_ready.h"

#include <sys/select.h>

#include <algorithm>
#include <cerrno>

namespace posix {
namespace {

// The sets select waits on for `fds`; the highest descriptor in them (-1:
// none), or -2 for one that select cannot take.
int FillSets(pollfd* fds, nfds_t count, fd_set& readable, fd_set& writable) {
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  int highest = -1;
  for (nfds_t i = 0; i < count; ++i) {
    fds[i].revents = 0;
    if (fds[i].fd < 0) continue;  // skipped, as poll skips it
    if (fds[i].fd >= FD_SETSIZE) return -2;
    if (fds[i].events & POLLIN) FD_SET(fds[i].fd, &readable);
    if (fds[i].events & POLLOUT) FD_SET(fds[i].fd, &writable);
    highest = std::max(highest, fds[i].fd);
  }
  return highest;
}

int SelectReady(pollfd* fds, nfds_t count, int timeout_ms) {
  fd_set readable, writable;
  const int highest = FillSets(fds, count, readable, writable);
  if (highest < -1) {
    errno = EINVAL;
    return -1;
  }
  timeval timeout{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  const int n = select(highest + 1, &readable, &writable, nullptr, timeout_ms < 0 ? nullptr : &timeout);
  if (n <= 0) return n;
  int ready = 0;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].fd < 0) continue;
    if (FD_ISSET(fds[i].fd, &readable)) fds[i].revents |= POLLIN;
    if (FD_ISSET(fds[i].fd, &writable)) fds[i].revents |= POLLOUT;
    if (fds[i].revents) ++ready;
  }
  return ready;
}

}  // namespace

int WaitReady(pollfd* fds, nfds_t count, int timeout_ms) {
  const int ready = poll(fds, count, timeout_ms);
  if (ready >= 0 || errno != EINVAL) return ready;
  return SelectReady(fds, count, timeout_ms);
}

}  // namespace posix

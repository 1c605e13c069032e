// What the tests ask of the POSIX process they run in: its id, whether
// another process has ended, and its lowest free descriptor.
#ifndef BUSYPLOT_POSIX_PROCESS_H_
#define BUSYPLOT_POSIX_PROCESS_H_

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace posix {

inline long ProcessId() { return static_cast<long>(::getpid()); }

// True only when no process `pid` exists any more (not when one exists that
// this process may not signal).
inline bool ProcessEnded(long pid) {
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The descriptors the process has open, as the lowest free number.
inline int LowestFreeDescriptor() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
  return fd;
}

}  // namespace posix

#endif  // BUSYPLOT_POSIX_PROCESS_H_

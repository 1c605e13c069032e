// Waiting for descriptors under any limit on open descriptors: poll, or
// select where poll refuses the count.
#ifndef BUSYPLOT_POSIX_WAIT_READY_H_
#define BUSYPLOT_POSIX_WAIT_READY_H_

#include <poll.h>

namespace posix {

// poll(2) on `fds`: their revents set, the number ready returned (0 when
// `timeout_ms` ran out, -1 with errno on failure). Where poll refuses more
// descriptors than the process may have open (EINVAL: its RLIMIT_NOFILE
// lowered below `count` while it runs, as prlimit does), the same wait goes
// through select(2), which knows no such limit: POLLIN and POLLOUT only,
// a hang-up reported as either of them (the read or write then says so).
int WaitReady(pollfd* fds, nfds_t count, int timeout_ms);

}  // namespace posix

#endif  // BUSYPLOT_POSIX_WAIT_READY_H_

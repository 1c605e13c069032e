// The wait on descriptors under a limit on open descriptors below their
// count, where poll refuses and select stands in.
#include "posix/wait_ready.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace posix {
namespace {

// Lowers the soft limit on open descriptors while it lives.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t limit) {
    // Only the soft limit is lowered; the hard one is kept, so the destructor may raise the soft
    // one again without privilege.
    getrlimit(RLIMIT_NOFILE, &before_);
    rlimit lowered = before_;
    lowered.rlim_cur = limit;
    ok_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &before_); }
  bool ok() const { return ok_; }

 private:
  rlimit before_{};
  bool ok_ = false;
};

TEST(WaitReadyTest, UnderEveryLimitWaitsAndReportsAsPollDoes) {
  int empty[2], full[2];
  ASSERT_EQ(pipe(empty), 0);
  ASSERT_EQ(pipe(full), 0);
  ASSERT_EQ(write(full[1], "x", 1), 1);
  // Four entries exceed limits 0, 1 and 2, so select answers there, while 64 leaves it to poll. At
  // 2 the two-entry wait still goes through poll.
  for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{2}, rlim_t{64}}) {
    SCOPED_TRACE(limit);
    // Two are ready in each round: the byte in `full` is never read, and the empty pipe has room
    // for writing. The -1 entry must be skipped.
    pollfd fds[4] = {{empty[0], POLLIN, 0}, {full[0], POLLIN, 0}, {-1, POLLIN, 0},
                     {empty[1], POLLOUT, 0}};
    pollfd none[2] = {{empty[0], POLLIN, 0}, {-1, POLLIN, 0}};
    int ready, nothing, poll_error = 0;
    {
      DescriptorLimit lowered(limit);
      ASSERT_TRUE(lowered.ok());
      // errno is taken at once, before a later call can change it.
      if (limit < 4 && poll(fds, 4, 0) < 0) poll_error = errno;
      ready = WaitReady(fds, 4, 1000);
      nothing = WaitReady(none, 2, 20);
    }
    if (limit < 4) {
      EXPECT_EQ(poll_error, EINVAL) << "poll itself refuses the count";
    }
    EXPECT_EQ(ready, 2);
    EXPECT_EQ(fds[0].revents, 0);
    EXPECT_EQ(fds[1].revents, POLLIN);
    EXPECT_EQ(fds[2].revents, 0);
    EXPECT_EQ(fds[3].revents, POLLOUT);
    EXPECT_EQ(nothing, 0) << "the time runs out with nothing to read";
  }
  for (int fd : {empty[0], empty[1], full[0], full[1]}) close(fd);
}

}  // namespace
}  // namespace posix

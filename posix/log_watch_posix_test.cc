// The log's watch on a real file system: every way a board writes the log
// reported, what is not the log's change not reported, a link's file
// watched where it lies, and the check by time.
#include "posix/log_watch_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "testing/faulty_file_ops.h"
#include "testing/typical_log.h"

namespace posix {
namespace {

using usagelog::ReadFileBytes;
using usagelog::WriteFileBytes;

bool Readable(int fd, int wait_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, wait_ms) > 0;
}

void WriteInPlace(const char* name, size_t offset, uint8_t byte) {
  const int fd = open(name, O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, &byte, 1, static_cast<off_t>(offset)), 1);
  close(fd);
}

TEST(LogWatchTest, EveryWayOfWritingIsReportedAndNothingElse) {
  usagelog::ScopedTempDir dir;
  WriteFileBytes("TIMELOG.BBS", usagelog::TypicalLog());
  LogWatch watch("TIMELOG.BBS");
  ASSERT_FALSE(watch.checks_by_time());
  EXPECT_EQ(watch.CheckDueMs(), -1) << "no timer";
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"written in place", [] { WriteInPlace("TIMELOG.BBS", 9, 7); }},
      {"renamed over",
       [] {
         WriteFileBytes("new.tmp", usagelog::TypicalLog());
         std::filesystem::rename("new.tmp", "TIMELOG.BBS");
       }},
      {"deleted", [] { std::filesystem::remove("TIMELOG.BBS"); }},
      {"made anew", [] { WriteFileBytes("TIMELOG.BBS", usagelog::TypicalLog()); }},
      {"cut short", [] { std::filesystem::resize_file("TIMELOG.BBS", 30); }},
      {"made anew in another case", [] {
         std::filesystem::remove("TIMELOG.BBS");
         WriteFileBytes("timelog.bbs", usagelog::TypicalLog());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    ASSERT_TRUE(Readable(watch.fd(), 2000));
    EXPECT_TRUE(watch.Take());
    EXPECT_FALSE(Readable(watch.fd(), 0)) << "all of it taken";
  }
  // Read (as the run reads it), or another file written: no change.
  ReadFileBytes("timelog.bbs");
  WriteFileBytes("OTHER.TXT", {1, 2, 3});
  if (Readable(watch.fd(), 200)) {
    EXPECT_FALSE(watch.Take());
  }
}

TEST(LogWatchTest, ThroughALinkTheFileItLeadsToIsWatched) {
  usagelog::ScopedTempDir dir;
  std::filesystem::create_directory("board");
  WriteFileBytes("board/TIMELOG.BBS", usagelog::TypicalLog());
  std::filesystem::create_symlink("board/TIMELOG.BBS", "TIMELOG.BBS");
  LogWatch watch("TIMELOG.BBS");
  ASSERT_FALSE(watch.checks_by_time());
  WriteInPlace("board/TIMELOG.BBS", 10, 1);
  ASSERT_TRUE(Readable(watch.fd(), 2000));
  EXPECT_TRUE(watch.Take());
  WriteFileBytes("board/OTHER.TXT", {1});
  if (Readable(watch.fd(), 200)) {
    EXPECT_FALSE(watch.Take());
  }
}

// The directory moved away (a board's folder renamed): no notification
// comes any more, so the watch checks by time from then on.
TEST(LogWatchTest, ADirectoryMovedAwayLeavesTheCheckByTime) {
  usagelog::ScopedTempDir dir;
  std::filesystem::create_directory("board");
  WriteFileBytes("board/TIMELOG.BBS", usagelog::TypicalLog());
  LogWatch watch("board/TIMELOG.BBS");
  ASSERT_FALSE(watch.checks_by_time());
  std::filesystem::rename("board", "old");
  ASSERT_TRUE(Readable(watch.fd(), 2000));
  EXPECT_TRUE(watch.Take());
  EXPECT_TRUE(watch.checks_by_time());
  EXPECT_GT(watch.CheckDueMs(), 0);
}

// Where no notification comes: the name's size and times, looked at when
// the check is due and only then.
TEST(LogWatchTest, TheCheckByTimeSeesEveryWayOfWriting) {
  usagelog::ScopedTempDir dir;
  WriteFileBytes("TIMELOG.BBS", usagelog::TypicalLog());
  constexpr int kEveryMs = 40;
  LogWatch watch("TIMELOG.BBS", /*force_checks=*/true, kEveryMs);
  ASSERT_TRUE(watch.checks_by_time());
  EXPECT_EQ(watch.fd(), -1);
  EXPECT_GT(watch.CheckDueMs(), 0);
  EXPECT_LE(watch.CheckDueMs(), kEveryMs);
  auto after_the_check = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(kEveryMs + 5));
    EXPECT_EQ(watch.CheckDueMs(), 0);
    return watch.Take();
  };
  EXPECT_FALSE(after_the_check()) << "nothing written";
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"one byte written in place", [] { WriteInPlace("TIMELOG.BBS", 9, 9); }},
      {"renamed over",
       [] {
         WriteFileBytes("new.tmp", usagelog::TypicalLog());
         std::filesystem::rename("new.tmp", "TIMELOG.BBS");
       }},
      {"cut short", [] { std::filesystem::resize_file("TIMELOG.BBS", 30); }},
      {"deleted", [] { std::filesystem::remove("TIMELOG.BBS"); }},
      {"made anew", [] { WriteFileBytes("TIMELOG.BBS", usagelog::TypicalLog()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    EXPECT_FALSE(watch.Take()) << "before the check is due";
    EXPECT_TRUE(after_the_check());
    EXPECT_FALSE(after_the_check()) << "once";
  }
}

}  // namespace
}  // namespace posix

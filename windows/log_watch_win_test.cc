// The log's watch on Windows (under wine in the tests): every way a board
// writes the log signals the directory's notification, and the check by
// time sees each of them.
#include "windows/log_watch_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "testing/faulty_file_ops.h"
#include "testing/typical_log.h"

namespace windows {
namespace {

using usagelog::WriteFileBytes;

void WriteInPlace(const char* name, long offset, uint8_t byte) {
  FILE* f = std::fopen(name, "r+b");
  ASSERT_NE(f, nullptr);
  std::fseek(f, offset, SEEK_SET);
  std::fputc(byte, f);
  std::fclose(f);
}

struct Way {
  const char* name;
  std::function<void()> change;
};

std::vector<Way> WaysOfWriting() {
  return {
      {"written in place", [] { WriteInPlace("TIMELOG.BBS", 9, 7); }},
      {"renamed over",
       [] {
         WriteFileBytes("new.tmp", usagelog::TypicalLog());
         std::filesystem::rename("new.tmp", "TIMELOG.BBS");
       }},
      {"cut short", [] { std::filesystem::resize_file("TIMELOG.BBS", 30); }},
      {"deleted", [] { std::filesystem::remove("TIMELOG.BBS"); }},
      {"made anew", [] { WriteFileBytes("TIMELOG.BBS", usagelog::TypicalLog()); }},
  };
}

TEST(LogWatchWinTest, EveryWayOfWritingSignalsTheNotification) {
  usagelog::ScopedTempDir dir;
  WriteFileBytes("TIMELOG.BBS", usagelog::TypicalLog());
  LogWatch watch("TIMELOG.BBS");
  ASSERT_FALSE(watch.checks_by_time());
  EXPECT_EQ(watch.CheckDueMs(), -1) << "no timer";
  EXPECT_FALSE(watch.Take()) << "nothing written yet";
  for (const Way& way : WaysOfWriting()) {
    SCOPED_TRACE(way.name);
    way.change();
    ASSERT_EQ(WaitForSingleObject(watch.handle(), 2000), WAIT_OBJECT_0);
    EXPECT_TRUE(watch.Take());
    // A board's write may signal twice (its data, then its time): what
    // is left comes at once, and then nothing.
    for (int more = 0; more < 4 && WaitForSingleObject(watch.handle(), 100) == WAIT_OBJECT_0; ++more) watch.Take();
    EXPECT_NE(WaitForSingleObject(watch.handle(), 0), WAIT_OBJECT_0);
  }
}

TEST(LogWatchWinTest, TheCheckByTimeSeesEveryWayOfWriting) {
  usagelog::ScopedTempDir dir;
  WriteFileBytes("TIMELOG.BBS", usagelog::TypicalLog());
  constexpr int kEveryMs = 40;
  LogWatch watch("TIMELOG.BBS", /*force_checks=*/true, kEveryMs);
  ASSERT_TRUE(watch.checks_by_time());
  EXPECT_EQ(watch.handle(), nullptr);
  EXPECT_GT(watch.CheckDueMs(), 0);
  auto after_the_check = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(kEveryMs + 20));
    EXPECT_EQ(watch.CheckDueMs(), 0);
    return watch.Take();
  };
  EXPECT_FALSE(after_the_check()) << "nothing written";
  for (const Way& way : WaysOfWriting()) {
    SCOPED_TRACE(way.name);
    // A write within the file time's grain must still change it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    way.change();
    EXPECT_FALSE(watch.Take()) << "before the check is due";
    EXPECT_TRUE(after_the_check());
    EXPECT_FALSE(after_the_check()) << "once";
  }
}

}  // namespace
}  // namespace windows

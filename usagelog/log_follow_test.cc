// Following the log: the merge of the run's changes with the file's record,
// the save of a run that follows, and reads that wait for two alike.
#include "usagelog/log_follow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "testing/faulty_file_ops.h"
#include "testing/typical_log.h"
#include "usagelog/calendar.h"
#include "usagelog/log_file.h"
#include "usagelog/scale.h"

namespace usagelog {
namespace {

UsageLog Typical() {
  const std::vector<uint8_t> bytes = TypicalLog();
  RecordBytes record{};
  std::copy(bytes.begin(), bytes.end(), record.begin());
  return DecodeUsageLog(record);
}

// The data of a run that follows the file, started on `log` on 10-15-90 as
// start-up does it.
LogData FollowingRun(const UsageLog& log) {
  LogData data;
  data.follows_file = true;
  BuildToday(data, 1990, 10, 15);
  data.log = log;
  data.log_as_read = log;
  StepBackLogStart(data);
  data.day_count = CountDays(data.today, LogStartText(data.log));
  SetUpScale(data);
  CapHourValues(data);
  return data;
}

TEST(LogFollowTest, TheFileIsTakenWithTheRunsChangesKept) {
  const struct {
    const char* name;
    std::function<void(LogData&)> run;  // what the run changed first
    std::function<void(UsageLog&)> board;
    std::function<void(const LogData&)> check;
    bool changed;
  } cases[] = {
      {"the board adds minutes", [](LogData&) {},
       [](UsageLog& l) { l.hour_minutes[5] += 100, l.hour_minutes[23] = 60; },
       [](const LogData& d) {
         EXPECT_EQ(d.log.hour_minutes[5], 100);
         EXPECT_EQ(d.log.hour_minutes[23], 60);
         EXPECT_EQ(d.day_count, 14);
       },
       true},
      {"an hour the run stepped keeps the step, the others follow",
       [](LogData& d) { ASSERT_EQ(StepBarUp(d, 0), StepResult::kStepped); },
       [](UsageLog& l) { l.hour_minutes[0] += 30, l.hour_minutes[1] += 60; },
       [](const LogData& d) {
         EXPECT_EQ(d.log.hour_minutes[0], 462) << "11 levels of 42";
         EXPECT_EQ(d.log.hour_minutes[1], 60);
         EXPECT_TRUE(d.graph_changed);
       },
       true},
      {"the tail words and the bytes behind LogStart follow", [](LogData&) {},
       [](UsageLog& l) { l.tail_words[0] = 77, l.log_start_chars[7] = 'x', l.log_start_length = 7; },
       [](const LogData& d) {
         EXPECT_EQ(d.log.tail_words[0], 77);
         EXPECT_EQ(d.log.log_start_chars[7], 'x');
         EXPECT_EQ(LogStartText(d.log), "10-01-9");
       },
       true},
      {"a later LogStart: a new count, a new scale, values cut again", [](LogData&) {},
       [](UsageLog& l) { SetLogStartText(l, "10-08-90"); },
       [](const LogData& d) {
         EXPECT_EQ(d.day_count, 7);
         EXPECT_EQ(d.hour_capacity, 420u);
         EXPECT_EQ(d.log.hour_minutes[3], 420) << "798 cut to the capacity";
         EXPECT_TRUE(d.values_capped);
         EXPECT_FALSE(d.hours_changed.test(3)) << "a cut is no change of the run";
       },
       true},
      {"a LogStart of today is stepped back", [](LogData&) {},
       [](UsageLog& l) { SetLogStartText(l, "10-15-90"), l.hour_minutes = {}; },
       [](const LogData& d) {
         EXPECT_EQ(LogStartText(d.log), "10-14-90");
         EXPECT_EQ(d.day_count, 1);
         EXPECT_EQ(d.level_unit, 3u);
       },
       true},
      {"a step cut down by a shorter period", [](LogData& d) { ASSERT_EQ(StepBarUp(d, 0), StepResult::kStepped); },
       [](UsageLog& l) { SetLogStartText(l, "10-14-90"); },
       [](const LogData& d) {
         EXPECT_EQ(d.log.hour_minutes[0], 60);
         EXPECT_TRUE(d.hours_changed.test(0));
       },
       true},
      {"the same record: nothing to draw", [](LogData&) {}, [](UsageLog&) {},
       [](const LogData& d) { EXPECT_EQ(d.log, Typical()); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogData data = FollowingRun(Typical());
    c.run(data);
    UsageLog on_disk = Typical();
    c.board(on_disk);
    EXPECT_EQ(TakeFileRecord(data, on_disk), c.changed);
    c.check(data);
  }
}

TEST(LogFollowTest, TheCappedMarkFollowsTheFile) {
  UsageLog over = Typical();
  over.hour_minutes[6] = 900;
  LogData data = FollowingRun(over);
  EXPECT_TRUE(data.values_capped);
  EXPECT_EQ(data.log.hour_minutes[6], 840);
  EXPECT_FALSE(data.hours_changed.test(6));
  UsageLog fits = over;
  fits.hour_minutes[6] = 800;
  EXPECT_TRUE(TakeFileRecord(data, fits));
  EXPECT_FALSE(data.values_capped);
  EXPECT_EQ(data.log.hour_minutes[6], 800) << "the board's value, not the old cut";
}

// A run that follows writes what it shows: the file's fields with its own
// steps, cut to the capacity; one that does not writes the file's value of
// an hour it did not change, as before.
TEST(LogFollowTest, TheSaveOfAFollowingRunWritesWhatItShows) {
  LogData data = FollowingRun(Typical());
  ASSERT_EQ(StepBarUp(data, 1), StepResult::kStepped);
  UsageLog on_disk = Typical();
  on_disk.hour_minutes[1] = 10;
  on_disk.hour_minutes[7] = 900;
  on_disk.tail_words[2] = 99;
  const UsageLog saved = RecordToSave(data, EncodeUsageLog(on_disk), kRecordSize);
  EXPECT_EQ(saved.hour_minutes[1], 42);
  EXPECT_EQ(saved.hour_minutes[7], 840);
  EXPECT_EQ(saved.tail_words[2], 99);
  LogData shown = data;
  TakeFileRecord(shown, on_disk);
  EXPECT_EQ(saved, shown.log);

  data.follows_file = false;
  EXPECT_EQ(RecordToSave(data, EncodeUsageLog(on_disk), kRecordSize).hour_minutes[7], 900);
}

class ReadSettledTest : public testing::Test {
 protected:
  ScopedTempDir dir_;
  FaultyFileOps files_;
  LogPlace place_;
};

TEST_F(ReadSettledTest, WhatTheNameHolds) {
  const std::vector<uint8_t> typical = TypicalLog();
  std::vector<uint8_t> longer = typical;
  longer.resize(100, 0xEE);
  const struct {
    const char* name;
    std::function<void()> make;
    FileState state;
  } cases[] = {
      {"a record", [&] { WriteFileBytes(kLogFileName, typical); }, FileState::kWhole},
      {"a longer file: its first record", [&] { WriteFileBytes(kLogFileName, longer); }, FileState::kWhole},
      {"cut short", [&] { WriteFileBytes(kLogFileName, std::vector<uint8_t>(typical.begin(), typical.begin() + 30)); },
       FileState::kShort},
      {"empty", [&] { WriteFileBytes(kLogFileName, {}); }, FileState::kShort},
      {"gone", [] {}, FileState::kGone},
      {"a directory", [] { std::filesystem::create_directory(kLogFileName); }, FileState::kNotTheLog},
#ifndef _WIN32
      {"a link where start-up found none",
       [&] {
         WriteFileBytes("elsewhere", typical);
         std::filesystem::create_symlink("elsewhere", kLogFileName);
       },
       FileState::kNotTheLog},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(kLogFileName);
    c.make();
    const FileRead read = ReadSettled(files_, place_);
    EXPECT_EQ(read.state, c.state);
    if (c.state == FileState::kWhole) {
      EXPECT_EQ(read.record, Typical());
    }
  }
}

// The board writes its record in two pieces, the reads landing between
// them: the half-written record is never the one taken.
TEST_F(ReadSettledTest, ARecordBeingWrittenIsNotTaken) {
  WriteFileBytes(kLogFileName, TypicalLog());
  UsageLog next = Typical();
  next.hour_minutes[0] = 1;
  next.hour_minutes[23] = 2;
  const RecordBytes next_bytes = EncodeUsageLog(next);
  std::vector<uint8_t> half = TypicalLog();
  std::copy(next_bytes.begin(), next_bytes.begin() + 30, half.begin());
  files_.BeforeCall(FileCall::kOpenReadOnly, 1, [&] { WriteFileBytes(kLogFileName, half); });
  files_.BeforeCall(FileCall::kOpenReadOnly, 2,
                    [&] { WriteFileBytes(kLogFileName, {next_bytes.begin(), next_bytes.end()}); });
  const FileRead read = ReadSettled(files_, place_);
  EXPECT_EQ(read.state, FileState::kWhole);
  EXPECT_EQ(read.record, next);
  EXPECT_EQ(files_.calls(FileCall::kOpenReadOnly), 3);

  // Written anew before every read: nothing is taken.
  FaultyFileOps busy;
  for (int n = 1; n <= kSettleReads; ++n) {
    busy.BeforeCall(FileCall::kOpenReadOnly, n, [n] {
      UsageLog l = Typical();
      l.hour_minutes[9] = static_cast<uint16_t>(n);
      const RecordBytes b = EncodeUsageLog(l);
      WriteFileBytes(kLogFileName, {b.begin(), b.end()});
    });
  }
  EXPECT_EQ(ReadSettled(busy, place_).state, FileState::kUnsettled);
}

}  // namespace
}  // namespace usagelog

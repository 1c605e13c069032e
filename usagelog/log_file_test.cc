// The record's encoding and the file steps of usagelog on their own: what
// each returns, with no console or window in sight (the windows and the
// stop they lead to: app/save_test.cc).
#include "usagelog/log_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <optional>
#include <vector>

#include "testing/faulty_file_ops.h"
#include "usagelog/log_data.h"
#include "testing/typical_log.h"
#include "usagelog/usage_log.h"

namespace usagelog {
namespace {

TEST(LogFileTest, DecodeReadsTheFieldsAtTheirOffsets) {
  RecordBytes b{};
  b[0] = 12;  // damaged length: all 8 characters are used, the byte is kept
  for (int i = 1; i <= 8; ++i) b[i] = static_cast<uint8_t>('0' + i);
  b[9] = 0x34, b[10] = 0x12;  // hour 0
  b[55] = 0xCD, b[56] = 0xAB;  // hour 23
  b[57] = 0x01, b[58] = 0x80;  // tail word 0
  UsageLog log = DecodeUsageLog(b);
  EXPECT_EQ(LogStartText(log), "12345678");
  EXPECT_EQ(log.hour_minutes[0], 0x1234);
  EXPECT_EQ(log.hour_minutes[23], 0xABCD);
  EXPECT_EQ(log.tail_words[0], 0x8001);
  EXPECT_EQ(EncodeUsageLog(log), b);
  SetLogStartText(log, "ab");
  EXPECT_EQ(EncodeUsageLog(log)[0], 2);
  EXPECT_EQ(EncodeUsageLog(log)[3], '3') << "bytes behind the length are kept";
}


TEST(LogFileTest, RuntimeErrorLineNamesTheOperationAndTheSave) {
  EXPECT_EQ(RuntimeErrorLine(5, FileOperation::kWrite, 1), "Runtime error 005 at 0004:0001.");
  EXPECT_EQ(RuntimeErrorLine(100, FileOperation::kRead, 0), "Runtime error 100 at 0001:0000.");
  EXPECT_EQ(RuntimeErrorLine(13, FileOperation::kName, 0x1002A), "Runtime error 013 at 000A:002A.")
      << "the save number in its low 16 bits";
}

RecordBytes TypicalRecord() {
  const std::vector<uint8_t> bytes = TypicalLog();
  RecordBytes record{};
  std::copy(bytes.begin(), bytes.end(), record.begin());
  return record;
}

// One call that fails, as FaultyFileOps::FailCall takes it.
struct Fault {
  FileCall call;
  int nth;
  int error;
  bool short_count;
};

TEST(LogFileTest, ReadRecordReturnsEachFailure) {
  struct Case {
    const char* name;
    std::optional<Fault> fault;
    MaybeLogError error;
    bool still_open;  // the handle holds the descriptor afterwards
  };
  const Case cases[] = {
      {"read", std::nullopt, std::nullopt, false},
      {"read fails", Fault{FileCall::kRead, 1, EIO, false}, LogError{FileOperation::kRead, EIO}, true},
      {"read short", Fault{FileCall::kRead, 1, 0, true},
       LogError{FileOperation::kRead, kErrorShortRead, true}, true},
      {"close fails", Fault{FileCall::kClose, 1, EBADF, false},
       LogError{FileOperation::kCloseAfterRead, EBADF}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteFileBytes(kLogFileName, TypicalLog());
    FaultyFileOps files;
    if (c.fault) files.FailCall(c.fault->call, c.fault->nth, c.fault->error, c.fault->short_count);
    LogHandle log(files);
    LogPlace place;
    ASSERT_TRUE(OpenLog(log, place));
    EXPECT_FALSE(place.via_link);
    UsageLog record;
    EXPECT_EQ(ReadRecord(log, record), c.error);
    EXPECT_EQ(log.is_open(), c.still_open);
    if (!c.error) {
      EXPECT_EQ(EncodeUsageLog(record), TypicalRecord());
    }
  }
}

TEST(LogFileTest, OpenLogRefusesWhatIsNoLog) {
  ScopedTempDir dir;
  FaultyFileOps files;
  LogPlace place;
  {
    LogHandle log(files);
    EXPECT_FALSE(OpenLog(log, place)) << "missing";
    EXPECT_FALSE(log.is_open());
  }
  std::filesystem::create_directory(kLogFileName);
  {
    LogHandle log(files);
    EXPECT_FALSE(OpenLog(log, place)) << "a directory";
    EXPECT_FALSE(log.is_open());
  }
  EXPECT_EQ(files.calls(FileCall::kClose), 0) << "nothing was open to close";
}

// The steps of a save, each failing in turn: the error comes back from the
// step whose file operation failed, and the caller goes no further.
TEST(LogFileTest, SaveStepsReturnTheirErrors) {
  enum Step { kOpen, kCommit, kFinish, kNone };
  struct Case {
    const char* name;
    std::optional<Fault> fault;
    Step failing;
    LogError error;
    bool longer = false;  // a file longer than the record, cut before the write
  };
  const Case cases[] = {
      {"saved", std::nullopt, kNone, {}},
      {"saved, longer", std::nullopt, kNone, {}, true},
      {"open", Fault{FileCall::kOpenReadWrite, 1, EACCES, false}, kOpen,
       {FileOperation::kOpenForSave, EACCES}},
      {"read back", Fault{FileCall::kRead, 1, EIO, false}, kCommit, {FileOperation::kReadBack, EIO}},
      {"cut", Fault{FileCall::kTruncate, 1, EPERM, false}, kCommit, {FileOperation::kTruncate, EPERM}, true},
      {"disk full", Fault{FileCall::kWriteAt, 1, ENOSPC, false}, kCommit,
       {FileOperation::kWrite, kErrorShortWrite}},
      {"write short", Fault{FileCall::kWriteAt, 1, 0, true}, kCommit,
       {FileOperation::kWrite, kErrorShortWrite, true}},
      // Part of the record stored, then the system's error: that error.
      {"write short, then EIO", Fault{FileCall::kWriteAt, 1, EIO, true}, kCommit,
       {FileOperation::kWrite, EIO}},
      {"write short, then EFBIG", Fault{FileCall::kWriteAt, 1, EFBIG, true}, kCommit,
       {FileOperation::kWrite, EFBIG}},
      {"write short, then disk full", Fault{FileCall::kWriteAt, 1, ENOSPC, true}, kCommit,
       {FileOperation::kWrite, kErrorShortWrite}},
      // A file system without locks keeps no save from the log.
      {"no locks", Fault{FileCall::kLock, 1, ENOLCK, false}, kNone, {}},
      // The flush is part of the locked write: the record is there.
      {"flush", Fault{FileCall::kSync, 1, EIO, false}, kCommit, {FileOperation::kFlush, EIO}},
      {"close", Fault{FileCall::kClose, 1, EIO, false}, kFinish, {FileOperation::kCloseAfterSave, EIO}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    std::vector<uint8_t> bytes = TypicalLog();
    if (c.longer) bytes.resize(100, 0x55);
    WriteFileBytes(kLogFileName, bytes);
    FaultyFileOps files;
    if (c.fault) files.FailCall(c.fault->call, c.fault->nth, c.fault->error, c.fault->short_count);
    int cuts_before_the_write = -1;
    files.BeforeCall(FileCall::kWriteAt, 1, [&] { cuts_before_the_write = files.calls(FileCall::kTruncate); });
    LogData data;
    data.log = data.log_as_read = DecodeUsageLog(TypicalRecord());
    data.log.hour_minutes[1] = 84;
    data.hours_changed.set(1);
    const LogPlace place;
    LogSave save(files, place);
    MaybeLogError error = save.Open();
    Step failed = error ? kOpen : kNone;
    if (!error) {
      EXPECT_TRUE(save.TakeLock());
      if ((error = save.Commit(data))) failed = kCommit;
      else EXPECT_TRUE(save.committed());
    }
    if (!error && (error = save.Finish())) failed = kFinish;
    EXPECT_EQ(failed, c.failing);
    if (c.failing != kNone) {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(*error, c.error);
    }
    const RecordBytes record = EncodeUsageLog(data.log);
    const bool new_record = ReadFileBytes(kLogFileName) == std::vector<uint8_t>(record.begin(), record.end());
    const bool written = c.failing == kNone || c.failing == kFinish || c.error.operation == FileOperation::kFlush;
    EXPECT_EQ(new_record, written) << "the file holds the new record";
    // A file of one record is written right after it is read back, with no
    // cut between.
    if (files.calls(FileCall::kWriteAt) > 0) {
      EXPECT_EQ(cuts_before_the_write, c.longer ? 1 : 0);
    }
  }
}

TEST(LogFileTest, TheLogsNameInAnyCase) {
  struct Case {
    const char* name;
    std::vector<const char*> files;
    const char* log;  // the name found
    bool opens;
  };
  const Case cases[] = {
      {"the name itself", {"TIMELOG.BBS"}, "TIMELOG.BBS", true},
      {"lower case", {"timelog.bbs"}, "timelog.bbs", true},
      {"mixed case", {"TimeLog.Bbs"}, "TimeLog.Bbs", true},
      {"the name itself before another case", {"TIMELOG.BBS", "timelog.bbs"}, "TIMELOG.BBS", true},
      {"two other cases: none of them", {"timelog.bbs", "Timelog.bbs"}, "TIMELOG.BBS", false},
      {"no such name", {"TIMELOG.BAK", "TIMELOG.BBS.1"}, "TIMELOG.BBS", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    for (const char* name : c.files)
      if (!std::filesystem::exists(name)) WriteFileBytes(name, TypicalLog());
    // Where the file system ignores case (Windows), two such names are one:
    // the case does not arise.
    const auto names = std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator());
    if (static_cast<size_t>(names) < c.files.size()) continue;
    FaultyFileOps files;
    EXPECT_EQ(FindLogName(files), c.log);
    LogHandle log(files);
    LogPlace place;
    EXPECT_EQ(OpenLog(log, place), c.opens);
    EXPECT_EQ(place.name, c.log);
  }
}

// Another copy of the program holds the lock: TakeLock says so, for as
// long as it holds it, and nothing of the file is read or written
// meanwhile. Once it is given back the save reads back what that copy
// wrote: both changes are kept.
TEST(LogFileTest, LockHeldByAnotherCopyIsNeverSteppedOver) {
  ScopedTempDir dir;
  WriteFileBytes(kLogFileName, TypicalLog());
  SystemFileOps other;
  const int theirs = other.OpenReadWrite(kLogFileName, Links::kRefuse);
  ASSERT_GE(theirs, 0);
  ASSERT_EQ(other.Lock(theirs), 0);
  FaultyFileOps files;
  LogData data;
  data.log = data.log_as_read = DecodeUsageLog(TypicalRecord());
  data.log.hour_minutes[1] = 84;
  data.hours_changed.set(1);
  const LogPlace place;
  LogSave save(files, place);
  EXPECT_EQ(save.Open(), std::nullopt);
  for (int ask = 0; ask < 20; ++ask) EXPECT_FALSE(save.TakeLock());
  EXPECT_EQ(files.calls(FileCall::kRead), 0) << "read back before the lock";
  EXPECT_EQ(files.calls(FileCall::kWriteAt), 0);
  RecordBytes record = TypicalRecord();
  record[kHourMinutesOffset + 2 * 5] = 77;
  ASSERT_EQ(other.WriteAt(theirs, record.data(), record.size(), 0), kRecordSize);
  ASSERT_EQ(other.Unlock(theirs), 0);
  EXPECT_TRUE(save.TakeLock());
  EXPECT_EQ(other.Lock(theirs), -1) << "the save holds the lock now";
  EXPECT_EQ(save.Commit(data), std::nullopt);
  EXPECT_EQ(other.Lock(theirs), 0) << "given back once the record is on disk";
  other.Unlock(theirs);
  EXPECT_EQ(save.Finish(), std::nullopt);
  other.Close(theirs);
  const std::vector<uint8_t> saved = ReadFileBytes(kLogFileName);
  EXPECT_EQ(saved[kHourMinutesOffset + 2 * 1], 84) << "this run's change";
  EXPECT_EQ(saved[kHourMinutesOffset + 2 * 5], 77) << "the other copy's change";
}

// A save ended part way (the run stopped by an error within the locked
// part) gives the lock back: the next copy is not kept waiting.
TEST(LogFileTest, SaveEndedPartWayGivesTheLockBack) {
  ScopedTempDir dir;
  WriteFileBytes(kLogFileName, TypicalLog());
  SystemFileOps other;
  const int theirs = other.OpenReadWrite(kLogFileName, Links::kRefuse);
  ASSERT_GE(theirs, 0);
  {
    FaultyFileOps files;
    files.FailCall(FileCall::kWriteAt, 1, EIO);
    LogData data;
    data.log = data.log_as_read = DecodeUsageLog(TypicalRecord());
    const LogPlace place;
    LogSave save(files, place);
    ASSERT_EQ(save.Open(), std::nullopt);
    ASSERT_TRUE(save.TakeLock());
    EXPECT_EQ(save.Commit(data), (LogError{FileOperation::kWrite, EIO}));
    EXPECT_EQ(other.Lock(theirs), -1);
  }
  EXPECT_EQ(other.Lock(theirs), 0);
  other.Close(theirs);
}

}  // namespace
}  // namespace usagelog

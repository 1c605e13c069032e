// The save and the start-up reading of TIMELOG.BBS under the run: the
// windows, the "Runtime error" stop of every failing file operation, and
// what the file holds afterwards.
#include "app/log_access.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "testing/log_access_testing.h"
#include "console/exit_status.h"
#include "console/keys.h"
#include "testing/memory_console.h"
#include "usagelog/calendar.h"
#include "testing/faulty_file_ops.h"
#include "usagelog/scale.h"

namespace usagelog {
namespace {

class SaveTest : public LogAccessFixture {};

using console::Input;
using console::MemoryConsole;

TEST_F(SaveTest, RecordRoundTripsByteForByte) {
  for (size_t size : {size_t{71}, size_t{100}}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> bytes = SampleRecord(size);
    WriteFileBytes(kLogFileName, bytes);
    Load();
    EXPECT_EQ(LogStartText(run_.data.log), "10-01");
    EXPECT_EQ(run_.data.log.tail_words[6], 65535);
    EXPECT_EQ(run_.data.log.hour_minutes[0], bytes[9] | bytes[10] << 8);
    con_.Press(Input::Key('x'));
    app::SaveUsageLog(run_);
    bytes.resize(kRecordSize);
    EXPECT_EQ(ReadFileBytes(kLogFileName), bytes);
    con_.Press(Input::Key('x'));
    app::SaveUsageLog(run_);
    EXPECT_EQ(ReadFileBytes(kLogFileName), bytes) << "a second save differs";
  }
}


TEST_F(SaveTest, ShortFilesStopWithError100) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{70}}) {
    SCOPED_TRACE(size);
    WriteFileBytes(kLogFileName, SampleRecord(size));
    LogHandle log(files_);
    app::OpenUsageLog(run_, log);
    EXPECT_EQ(ExitOf([&] { app::ReadUsageLog(run_, log); }), 100);
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back(), "Runtime error 100 at 0001:0000.");
    EXPECT_EQ(ReadFileBytes(kLogFileName), SampleRecord(size));
  }
}

TEST_F(SaveTest, LogThatCannotBeOpenedShowsTheWindowAndEndsWithOne) {
  auto expect_window = [&](const char* what) {
    SCOPED_TRACE(what);
    MemoryConsole con;
    app::Run run(con, files_);
    LogHandle log(files_);
    EXPECT_EQ(ExitOf([&] { app::OpenUsageLog(run, log); }), 1);
    EXPECT_FALSE(log.is_open());
    EXPECT_EQ(con.EventsOf(MemoryConsole::Event::Kind::kBell).size(), 1u);
    EXPECT_EQ(con.TextAt(25, 5, 9), "\xDA\xC4#ERROR:");
    EXPECT_EQ(con.TextAt(27, 7, 23), " TIMELOG.BBS not found!");
    EXPECT_EQ(con.TextAt(27, 9, 23), " make sure it is in the");
    EXPECT_EQ(con.TextAt(27, 10, 17), "      current dir");
    EXPECT_EQ(con.GetCell(27, 7).attribute, console::Attribute(14, 4));
    EXPECT_EQ(con.GetCell(24, 13).character, 0xDB);
    EXPECT_EQ(con.GetCell(24, 14).character, ' ') << "the shadow ends at row 13";
    EXPECT_TRUE(con.EventsOf(MemoryConsole::Event::Kind::kLine).empty());
  };
  expect_window("missing");
  std::filesystem::create_directory(kLogFileName);
  expect_window("a directory");
  std::filesystem::remove(kLogFileName);
  WriteFileBytes(kLogFileName, SampleRecord());
  chmod(kLogFileName, 0444);
  expect_window("read-only");
  EXPECT_EQ(ReadFileBytes(kLogFileName), SampleRecord());
}

// The save window as each file operation of the save begins.
class WatchingFileOps : public FaultyFileOps {
 public:
  explicit WatchingFileOps(const MemoryConsole& con) : con_(con) {}
  int OpenReadWrite(const std::string& name, Links links) override {
    if (calls(FileCall::kOpenReadWrite) == 1) seen.push_back("open " + con_.TextAt(28, 9, 20));
    return FaultyFileOps::OpenReadWrite(name, links);
  }
  ssize_t WriteAt(int fd, const void* b, size_t n, off_t at) override {
    seen.push_back("write " + con_.TextAt(28, 9, 20));
    return FaultyFileOps::WriteAt(fd, b, n, at);
  }
  int Sync(int fd) override {
    seen.push_back("sync " + con_.TextAt(28, 9, 20));
    return FaultyFileOps::Sync(fd);
  }
  std::vector<std::string> seen;

 private:
  const MemoryConsole& con_;
};

TEST_F(SaveTest, SaveWindowShowsEachStageAsTheFileOperationsPass) {
  WriteFileBytes(kLogFileName, SampleRecord());
  WatchingFileOps files(con_);
  app::Run run(con_, files);
  LoadLog(run);
  run.data.graph_changed = true;
  const console::Screen before = con_.cells();
  con_.Press(Input::Extended(console::keys::kF10));  // an extended key at "Press ANY key"
  con_.Press(Input::Key('z'));
  app::SaveUsageLog(run);

  const std::string shade(1, '\xB0'), block(1, '\xDB');
  auto bar = [&](int shaded) {
    std::string s;
    for (int i = 0; i < 20; ++i) s += i < shaded ? shade : block;
    return s;
  };
  EXPECT_EQ(files.seen, (std::vector<std::string>{"open " + bar(5), "write " + bar(10),
                                                  "sync " + bar(10)}));
  EXPECT_FALSE(run.data.graph_changed);
  EXPECT_EQ(con_.cells(), before) << "the window did not restore the screen";
  EXPECT_EQ(con_.keys_left(), 1u) << "the whole extended key is consumed, no more";
  auto tones = con_.EventsOf(MemoryConsole::Event::Kind::kTone);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].a, 500);
  EXPECT_EQ(tones[0].b, 100);
}

// The console of a run whose every presentation is counted.
class CountingConsole : public MemoryConsole {
 public:
  void Flush() override { ++flushes; }
  int flushes = 0;
};

// What the console had done when the lock was taken, and when it was given
// back.
class LockWatchingFileOps : public FaultyFileOps {
 public:
  explicit LockWatchingFileOps(const CountingConsole& con) : con_(con) {}
  int Lock(int fd) override {
    const int r = FaultyFileOps::Lock(fd);
    if (r == 0) at_lock.push_back(Seen());
    return r;
  }
  int Unlock(int fd) override {
    at_unlock.push_back(Seen());
    return FaultyFileOps::Unlock(fd);
  }
  struct Console {
    int flushes;
    size_t events;
    size_t keys_left;
    friend bool operator==(const Console&, const Console&) = default;
  };
  std::vector<Console> at_lock, at_unlock;

 private:
  Console Seen() const { return {con_.flushes, con_.events().size(), con_.keys_left()}; }
  const CountingConsole& con_;
};

// Inside the lock the save touches the file alone: nothing is presented,
// no wait, tone or line, no key read; a terminal that takes no output then
// can keep no other copy from the log.
TEST_F(SaveTest, NothingIsDrawnOrReadWhileTheLockIsHeld) {
  WriteFileBytes(kLogFileName, SampleRecord());
  CountingConsole con;
  LockWatchingFileOps files(con);
  app::Run run(con, files);
  LoadLog(run);
  run.data.graph_changed = true;
  con.Press(Input::Key('z'));
  app::SaveUsageLog(run);
  ASSERT_EQ(files.at_lock.size(), 1u);
  ASSERT_EQ(files.at_unlock.size(), 1u);
  EXPECT_EQ(files.at_lock[0], files.at_unlock[0]);
  EXPECT_GT(con.flushes, files.at_unlock[0].flushes) << "the later stages are drawn after it";
  EXPECT_EQ(con.keys_left(), 0u);
}

// Another process holds the lock: the save waits for it as long as it is
// held, the window saying so under the bar; once it is given back the save
// reads back what that process wrote, and both changes are kept. The line
// goes, and the window is the one a save shows without a wait.
TEST_F(SaveTest, HeldLockIsWaitedForAndTheWindowSaysSo) {
  WriteFileBytes(kLogFileName, SampleRecord());
  Load();
  run_.data.log.hour_minutes[3] = 42;
  run_.data.hours_changed.set(3);
  SystemFileOps other;
  const int theirs = other.OpenReadWrite(kLogFileName, Links::kRefuse);
  ASSERT_GE(theirs, 0);
  ASSERT_EQ(other.Lock(theirs), 0);
  std::vector<uint8_t> their_record = SampleRecord();
  their_record[kHourMinutesOffset + 2 * 5] = 77;
  std::vector<std::string> window;
  std::vector<long> asked_at;
  for (int ask = 1; ask <= 40; ++ask) {
    files_.BeforeCall(FileCall::kLock, ask, [&] {
      window.push_back(con_.TextAt(27, 10, 22));
      asked_at.push_back(con_.now_ms());
    });
  }
  files_.BeforeCall(FileCall::kLock, 40, [&] {
    EXPECT_EQ(files_.calls(FileCall::kWriteAt), 0) << "written while another held the lock";
    ASSERT_EQ(other.WriteAt(theirs, their_record.data(), their_record.size(), 0), kRecordSize);
    other.Unlock(theirs);
  });
  EXPECT_EQ(Save(), kNoStop);
  other.Close(theirs);
  ASSERT_EQ(window.size(), 40u);
  EXPECT_EQ(window.front(), std::string(22, ' ')) << "a moment's hold is not worth the line";
  EXPECT_EQ(window.back(), "Waiting for other copy");
  EXPECT_EQ(std::count(window.begin(), window.end(), "Waiting for other copy"), 34);
  EXPECT_EQ(asked_at.back() - asked_at.front(), 39 * 50) << "asked every 50 ms";
  std::vector<uint8_t> want = their_record;
  want[kHourMinutesOffset + 2 * 3] = 42;
  want[kHourMinutesOffset + 2 * 3 + 1] = 0;
  EXPECT_EQ(ReadFileBytes(kLogFileName), want);
}

TEST_F(SaveTest, WaitingLineGoesOnceTheLockIsHad) {
  WriteFileBytes(kLogFileName, SampleRecord());
  Load();
  // Look at the window while the key is awaited: the script runs out there.
  SystemFileOps other;
  const int theirs = other.OpenReadWrite(kLogFileName, Links::kRefuse);
  ASSERT_GE(theirs, 0);
  ASSERT_EQ(other.Lock(theirs), 0);
  files_.BeforeCall(FileCall::kLock, 10, [&] { other.Unlock(theirs); });
  EXPECT_THROW(app::SaveUsageLog(run_), console::ScriptExhausted);
  other.Close(theirs);
  EXPECT_EQ(files_.calls(FileCall::kLock), 10);
  EXPECT_EQ(con_.TextAt(26, 10, 24), std::string(24, ' '));
  for (int column = 26; column <= 49; ++column)
    EXPECT_EQ(con_.GetCell(column, 10).attribute, console::Attribute(3, 1)) << column;
  EXPECT_EQ(con_.TextAt(28, 9, 20), std::string(20, '\xB0'));
  EXPECT_EQ(con_.TextAt(31, 11, 13), "Press ANY key");
}

// Ctrl-Break while the save waits for another's lock ends the run as it
// does anywhere ("^C", 255), and the log is left as the other holds it.
TEST_F(SaveTest, CtrlBreakWhileWaitingForTheLockEndsTheRunWithTheLogUntouched) {
  WriteFileBytes(kLogFileName, SampleRecord(100));
  Load();
  run_.data.log.hour_minutes[3] = 42;
  run_.data.hours_changed.set(3);
  SystemFileOps other;
  const int theirs = other.OpenReadWrite(kLogFileName, Links::kRefuse);
  ASSERT_GE(theirs, 0);
  ASSERT_EQ(other.Lock(theirs), 0);
  con_.PressAt(2000, Input::Break());
  EXPECT_EQ(Save(), console::kExitBreak);
  EXPECT_EQ(LastLine(), "^C");
  EXPECT_EQ(con_.TextAt(27, 10, 22), "Waiting for other copy");
  EXPECT_GE(con_.now_ms(), 2000);
  EXPECT_LT(con_.now_ms(), 2100) << "ended as soon as it was pressed";
  EXPECT_EQ(ReadFileBytes(kLogFileName), SampleRecord(100));
  EXPECT_EQ(files_.calls(FileCall::kWriteAt), 0);
  EXPECT_EQ(files_.calls(FileCall::kTruncate), 0);
  other.Close(theirs);
}

TEST_F(SaveTest, SaveWindowBeforeTheKey) {
  WriteFileBytes(kLogFileName, SampleRecord());
  Load();
  // Look at the window while the key is awaited: the script runs out there.
  EXPECT_THROW(app::SaveUsageLog(run_), console::ScriptExhausted);
  EXPECT_EQ(con_.TextAt(25, 5, 26), "\xDA" + std::string(24, '\xC4') + "\xBF");
  EXPECT_EQ(con_.TextAt(27, 7, 22), "Now saving TIMELOG.BBS");
  EXPECT_EQ(con_.GetCell(27, 7).attribute, console::Attribute(14, 1));
  EXPECT_EQ(con_.TextAt(28, 9, 20), std::string(20, '\xB0'));
  EXPECT_EQ(con_.GetCell(28, 9).attribute, console::Attribute(3, 1));
  EXPECT_EQ(con_.TextAt(25, 11, 19), "\xC0\xC4\xC4\xC4\xC4\xC4Press ANY key");
  EXPECT_EQ(con_.GetCell(31, 11).attribute, console::Attribute(3, 1));
  EXPECT_EQ(con_.EventsOf(MemoryConsole::Event::Kind::kWait)[0].a, 100);
}

struct FaultCase {
  const char* name;
  FileCall call;
  int nth;
  int error;
  bool short_count;
  int exit_code;
  const char* location;  // empty: the window, no line
  bool file_new;         // the file holds the new record, else the old bytes
};

// A row that fails is shown by its name, not by its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class FileFaultTest : public SaveTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(FileFaultTest, FailureStopsWithItsCodeAndKeepsTheLogWhole) {
  const FaultCase& c = GetParam();
  const std::vector<uint8_t> old_bytes = SampleRecord(100);
  WriteFileBytes(kLogFileName, old_bytes);
  files_.FailCall(c.call, c.nth, c.error, c.short_count);
  int code = ExitOf([&] {
    Load();
    run_.data.log.hour_minutes[3] = 999;
    run_.data.hours_changed.set(3);
    con_.Press(Input::Key(' '));
    app::SaveUsageLog(run_);
  });
  EXPECT_EQ(code, c.exit_code);
  if (*c.location) {
    ASSERT_EQ(Lines().size(), 1u);
    char want[64];
    std::snprintf(want, sizeof want, "Runtime error %03d at %s.", c.exit_code, c.location);
    EXPECT_EQ(Lines()[0], want);
  } else {
    EXPECT_TRUE(Lines().empty());
  }
  std::vector<uint8_t> on_disk = ReadFileBytes(kLogFileName);
  if (c.file_new) {
    std::vector<uint8_t> want(old_bytes.begin(), old_bytes.begin() + kRecordSize);
    want[kHourMinutesOffset + 6] = 999 & 0xFF;
    want[kHourMinutesOffset + 7] = 999 >> 8;
    EXPECT_EQ(on_disk, want);
  } else if (on_disk.size() == old_bytes.size()) {
    EXPECT_EQ(on_disk, old_bytes);
  } else {
    // Cut to the record before the write: the old record, whole.
    EXPECT_EQ(on_disk, std::vector<uint8_t>(old_bytes.begin(), old_bytes.begin() + kRecordSize));
  }
}

const FaultCase kFaultCases[] = {
    {"OpenAtStart", FileCall::kOpenReadWrite, 1, EACCES, false, 1, "", false},
    {"ReadError", FileCall::kRead, 1, EIO, false, 5, "0001:0000", false},
    {"ReadShort", FileCall::kRead, 1, 0, true, 100, "0001:0000", false},
    {"CloseAfterRead", FileCall::kClose, 1, EBADF, false, 9, "0002:0000", false},
    {"OpenForSave", FileCall::kOpenReadWrite, 2, EACCES, false, 13, "0003:0001", false},
    {"ReadBack", FileCall::kRead, 2, EIO, false, 5, "0008:0001", false},
    {"Truncate", FileCall::kTruncate, 1, EPERM, false, 1, "0005:0001", false},
    {"WriteError", FileCall::kWriteAt, 1, EIO, false, 5, "0004:0001", false},
    {"WriteDiskFull", FileCall::kWriteAt, 1, ENOSPC, false, 101, "0004:0001", false},
    {"WriteShort", FileCall::kWriteAt, 1, 0, true, 101, "0004:0001", false},
    {"Flush", FileCall::kSync, 1, EIO, false, 5, "0006:0001", true},
    {"CloseAfterSave", FileCall::kClose, 2, EIO, false, 5, "0007:0001", true},
};

INSTANTIATE_TEST_SUITE_P(EveryFileOperation, FileFaultTest, testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return info.param.name; });


TEST_F(SaveTest, SaveMakesTheLogAgainWhenItWentMissing) {
  WriteFileBytes(kLogFileName, SampleRecord());
  Load();
  std::filesystem::remove(kLogFileName);
  con_.Press(Input::Key(' '));
  app::SaveUsageLog(run_);
  EXPECT_EQ(ReadFileBytes(kLogFileName), SampleRecord());
}




// A save that makes the log anew (it went missing) and cannot fill it
// leaves no empty file behind: the next start finds the log missing, as
// before the save.
struct CreatedCase {
  const char* name;
  std::vector<FaultCase> faults;  // the calls that fail (only call, nth, error, short_count used)
  int exit_code;
  const char* location;
  const char* file;  // "new": the new record, "none": no file, "empty"
};

// A row that fails is shown by its name, not by its bytes.
void PrintTo(const CreatedCase& c, std::ostream* out) { *out << c.name; }

class CreatedLogTest : public SaveTest, public testing::WithParamInterface<CreatedCase> {};

TEST_P(CreatedLogTest, FileMadeAndNotFilledNeverHasAName) {
  const CreatedCase& c = GetParam();
  WriteFileBytes(kLogFileName, SampleRecord());
  Load();
  std::filesystem::remove(kLogFileName);
  for (const FaultCase& f : c.faults) files_.FailCall(f.call, f.nth, f.error, f.short_count);
  EXPECT_EQ(Save(), c.exit_code);
  if (*c.location) {
    char want[64];
    std::snprintf(want, sizeof want, "Runtime error %03d at %s.", c.exit_code, c.location);
    EXPECT_EQ(LastLine(), want);
  }
  EXPECT_EQ(files_.calls(FileCall::kCreateUnseen), 1);
  const std::string file = c.file;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, file == "none" ? std::vector<std::string>{} : std::vector<std::string>{kLogFileName})
      << "nothing but the log, and no hidden name left";
  if (file == "new") {
    EXPECT_EQ(ReadFileBytes(kLogFileName), SampleRecord());
  }
}

FaultCase Fail(FileCall call, int nth, int error, bool short_count = false) {
  return {"", call, nth, error, short_count, 0, "", false};
}

const CreatedCase kCreatedCases[] = {
    {"Saved", {}, kNoStop, "", "new"},
    {"CannotBeMade", {Fail(FileCall::kCreateUnseen, 1, EACCES)}, 13, "0003:0001", "none"},
    {"WriteDiskFull", {Fail(FileCall::kWriteAt, 1, ENOSPC)}, 101, "0004:0001", "none"},
    {"WriteShort", {Fail(FileCall::kWriteAt, 1, 0, true)}, 101, "0004:0001", "none"},
    {"WriteShortThenEio", {Fail(FileCall::kWriteAt, 1, EIO, true)}, 5, "0004:0001", "none"},
    // Named only once it is on disk.
    {"Flush", {Fail(FileCall::kSync, 1, EIO)}, 5, "0006:0001", "none"},
    {"Name", {Fail(FileCall::kLinkUnseen, 1, EIO)}, 5, "000A:0001", "none"},
    {"DirectoryFlush", {Fail(FileCall::kSyncDirectory, 1, EIO)}, 5, "0006:0001", "new"},
    // Opened before the name is given: no descriptor left fails the save
    // with no log.
    {"DirectoryCannotBeOpened", {Fail(FileCall::kOpenDirectory, 1, EMFILE)}, EMFILE, "0003:0001", "none"},
};
INSTANTIATE_TEST_SUITE_P(MadeAnew, CreatedLogTest, testing::ValuesIn(kCreatedCases),
                         [](const auto& info) { return info.param.name; });

// A file that takes the name while the save makes the log anew is never
// replaced: it is the log, and gets the run's change as an existing log
// does, merged with what it holds.
TEST_F(SaveTest, FileThatTookTheNameMeanwhileIsWrittenInPlace) {
  WriteFileBytes(kLogFileName, SampleRecord());
  Load();
  run_.data.log.hour_minutes[3] = 42;
  run_.data.hours_changed.set(3);
  std::filesystem::remove(kLogFileName);
  std::vector<uint8_t> board = SampleRecord();
  board[kHourMinutesOffset + 2 * 7] = 99;  // the board's own change to hour 7
  files_.BeforeCall(FileCall::kLinkUnseen, 1, [&] { WriteFileBytes(kLogFileName, board); });
  EXPECT_EQ(Save(), kNoStop);
  std::vector<uint8_t> want = board;
  want[kHourMinutesOffset + 2 * 3] = 42;
  want[kHourMinutesOffset + 2 * 3 + 1] = 0;
  EXPECT_EQ(ReadFileBytes(kLogFileName), want);
  EXPECT_EQ(files_.calls(FileCall::kLock), 1) << "written as an existing log, under the lock";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{kLogFileName});
}

TEST_F(SaveTest, OnlyANewFileHasItsDirectoryFlushed) {
  WriteFileBytes(kLogFileName, SampleRecord());
  Load();
  EXPECT_EQ(Save(), kNoStop);
  EXPECT_EQ(files_.calls(FileCall::kSyncDirectory), 0);
  std::filesystem::remove(kLogFileName);
  EXPECT_EQ(Save(), kNoStop);
  EXPECT_EQ(files_.calls(FileCall::kSyncDirectory), 1);
  EXPECT_EQ(files_.calls(FileCall::kSync), 2);
}



// A part-written record is given back whole: the old bytes and the old
// length, whatever another program left in the file since start-up.
struct GiveBackCase {
  const char* name;
  size_t rewritten_to;  // the file's length as the save finds it
  std::vector<FaultCase> faults;
  int exit_code;
  const char* location;
  bool old_bytes_back;  // else the give-back failed too, and the run says so
};

// A row that fails is shown by its name, not by its bytes.
void PrintTo(const GiveBackCase& c, std::ostream* out) { *out << c.name; }

class GiveBackTest : public SaveTest, public testing::WithParamInterface<GiveBackCase> {};

TEST_P(GiveBackTest, PartWrittenRecordIsGivenBackWhole) {
  const GiveBackCase& c = GetParam();
  WriteFileBytes(kLogFileName, SampleRecord());
  Load();
  run_.data.log.hour_minutes[3] = 999;
  run_.data.hours_changed.set(3);
  std::vector<uint8_t> meanwhile(c.rewritten_to);
  for (size_t i = 0; i < meanwhile.size(); ++i) meanwhile[i] = static_cast<uint8_t>(0xA0 + i);
  WriteFileBytes(kLogFileName, meanwhile);
  for (const FaultCase& f : c.faults) files_.FailCall(f.call, f.nth, f.error, f.short_count);
  EXPECT_EQ(Save(), c.exit_code);
  char want[64];
  std::snprintf(want, sizeof want, "Runtime error %03d at %s.", c.exit_code, c.location);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Lines()[0], want);
  if (c.old_bytes_back) {
    EXPECT_EQ(ReadFileBytes(kLogFileName), meanwhile);
  }
}

const GiveBackCase kGiveBackCases[] = {
    // The write stores 35 bytes of the record over a file of 10.
    {"TenByteFile", 10, {Fail(FileCall::kWriteAt, 1, 0, true)}, 101, "0004:0001", true},
    {"WholeRecord", 71, {Fail(FileCall::kWriteAt, 1, 0, true)}, 101, "0004:0001", true},
    {"EmptyFile", 0, {Fail(FileCall::kWriteAt, 1, 0, true)}, 101, "0004:0001", true},
    {"GiveBackWriteFails",
     10,
     {Fail(FileCall::kWriteAt, 1, 0, true), Fail(FileCall::kWriteAt, 2, EIO)},
     5, "0004:0001", false},
    {"GiveBackCutFails",
     10,
     {Fail(FileCall::kWriteAt, 1, 0, true), Fail(FileCall::kTruncate, 1, EIO)},
     5, "0005:0001", false},
};
INSTANTIATE_TEST_SUITE_P(PartWritten, GiveBackTest, testing::ValuesIn(kGiveBackCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(SaveTest, LongerFileIsGivenBackItsFirstRecordAlone) {
  // Cut to one record before the write: that record is what comes back.
  WriteFileBytes(kLogFileName, SampleRecord(100));
  Load();
  run_.data.log.hour_minutes[3] = 999;
  run_.data.hours_changed.set(3);
  files_.FailCall(FileCall::kWriteAt, 1, 0, true);
  EXPECT_EQ(Save(), kErrorShortWrite);
  EXPECT_EQ(ReadFileBytes(kLogFileName), SampleRecord());
}

// What a board adds to the log while the graph shows survives a save: the
// fields this run did not change are written as the file holds them then.
class BoardWritesMeanwhileTest : public SaveTest {
 protected:
  // Loads the sample record on a scale of 14 days (level unit 42).
  // Hours 3, 5 and 9 hold values on the scale, the others more than it
  // holds.
  void LoadOnAScale() {
    WriteFileBytes(kLogFileName, OnAScale());
    Load();
    run_.data.day_count = 14;
    SetUpScale(run_.data);
  }
  static std::vector<uint8_t> OnAScale() {
    std::vector<uint8_t> b = SampleRecord();
    for (int hour : {3, 5, 9}) b[kHourMinutesOffset + 2 * hour] = 200, b[kHourMinutesOffset + 2 * hour + 1] = 0;
    return b;
  }
  // The board's record: the file with some minutes added and a tail word
  // changed.
  std::vector<uint8_t> BoardAdds() {
    std::vector<uint8_t> b = ReadFileBytes(kLogFileName);
    for (int hour : {3, 5}) {
      const int at = kHourMinutesOffset + 2 * hour;
      const int minutes = (b[at] | b[at + 1] << 8) + 300;
      b[at] = static_cast<uint8_t>(minutes), b[at + 1] = static_cast<uint8_t>(minutes >> 8);
    }
    b[kTailWordsOffset] = 0x12;
    WriteFileBytes(kLogFileName, b);
    return b;
  }
  int Hour(const std::vector<uint8_t>& b, int hour) {
    return b[kHourMinutesOffset + 2 * hour] | b[kHourMinutesOffset + 2 * hour + 1] << 8;
  }
};

TEST_F(BoardWritesMeanwhileTest, UnchangedFieldsTakeWhatIsOnDisk) {
  LoadOnAScale();
  StepBarUp(run_.data, 3);
  const int edited = run_.data.log.hour_minutes[3];
  ASSERT_EQ(edited, 5 * 42);
  std::vector<uint8_t> board = BoardAdds();
  EXPECT_EQ(Save(), kNoStop);
  std::vector<uint8_t> want = board;
  want[kHourMinutesOffset + 6] = static_cast<uint8_t>(edited);
  want[kHourMinutesOffset + 7] = static_cast<uint8_t>(edited >> 8);
  EXPECT_EQ(ReadFileBytes(kLogFileName), want) << "the edited hour is the run's, all else the board's";
}

TEST_F(BoardWritesMeanwhileTest, StepDownAndCappedHoursAreTheRunsToo) {
  LoadOnAScale();
  CapHourValues(run_.data);  // hour 7 among others
  ASSERT_TRUE(run_.data.values_capped);
  StepBarDown(run_.data, 5);  // 200 minutes: level 4, down to 3 x 42
  std::vector<uint8_t> board = ReadFileBytes(kLogFileName);
  board[kHourMinutesOffset + 2 * 7] = 1, board[kHourMinutesOffset + 2 * 5] = 2;
  board[kHourMinutesOffset + 2 * 9] = 3;
  WriteFileBytes(kLogFileName, board);
  EXPECT_EQ(Save(), kNoStop);
  const std::vector<uint8_t> saved = ReadFileBytes(kLogFileName);
  EXPECT_EQ(Hour(saved, 7), 840) << "the cap is the run's change";
  EXPECT_EQ(Hour(saved, 5), 126) << "the step is the run's change";
  EXPECT_EQ(Hour(saved, 9), Hour(board, 9)) << "an hour the run did not touch";
}

TEST_F(BoardWritesMeanwhileTest, SteppedBackLogStartIsTheRunsAndTheHoursTheBoards) {
  std::vector<uint8_t> start = SampleRecord();
  const char today[] = "10-01-90";
  start[0] = 8;
  std::copy(today, today + 8, start.begin() + 1);
  WriteFileBytes(kLogFileName, start);
  Load();
  run_.data.today = today;
  StepBackLogStart(run_.data);
  ASSERT_EQ(LogStartText(run_.data.log), "09-30-90");
  std::vector<uint8_t> board = BoardAdds();
  EXPECT_EQ(Save(), kNoStop);
  std::vector<uint8_t> want = board;
  const char stepped[] = "09-30-90";
  std::copy(stepped, stepped + 8, want.begin() + 1);
  EXPECT_EQ(ReadFileBytes(kLogFileName), want);
}

// Another copy of the program, started on the same day, stepped LogStart
// back alike and saved first: the same log, whose hours are merged.
TEST_F(BoardWritesMeanwhileTest, LogStartSteppedBackByAnotherCopyIsTheSameLog) {
  std::vector<uint8_t> start = SampleRecord();
  const char today[] = "10-01-90";
  start[0] = 8;
  std::copy(today, today + 8, start.begin() + 1);
  WriteFileBytes(kLogFileName, start);
  Load();
  run_.data.today = today;
  StepBackLogStart(run_.data);
  run_.data.log.hour_minutes[3] = 42;
  run_.data.hours_changed.set(3);
  std::vector<uint8_t> other = start;
  const char stepped[] = "09-30-90";
  std::copy(stepped, stepped + 8, other.begin() + 1);
  other[kHourMinutesOffset + 2 * 5] = 77;  // the other copy's edit
  WriteFileBytes(kLogFileName, other);
  EXPECT_EQ(Save(), kNoStop);
  const std::vector<uint8_t> saved = ReadFileBytes(kLogFileName);
  EXPECT_EQ(Hour(saved, 3), 42) << "this run's edit";
  EXPECT_EQ(Hour(saved, 5), Hour(other, 5)) << "the other copy's edit";
}

TEST_F(BoardWritesMeanwhileTest, NewLogStartOnDiskGetsTheRunsRecordWhole) {
  LoadOnAScale();
  StepBarUp(run_.data, 3);
  const RecordBytes run = EncodeUsageLog(run_.data.log);
  std::vector<uint8_t> board = BoardAdds();
  board[2] = '2';  // the board began a new log: "12-01-90"
  WriteFileBytes(kLogFileName, board);
  EXPECT_EQ(Save(), kNoStop);
  EXPECT_EQ(ReadFileBytes(kLogFileName), std::vector<uint8_t>(run.begin(), run.end()));
}

}  // namespace
}  // namespace usagelog


#include "usagelog/log_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "console/memory_console.h"
#include "usagelog/faulty_file_ops.h"

namespace usagelog {
namespace {

using console::Input;
using console::MemoryConsole;

// A record with every field distinct, junk behind a short LogStart and
// TailWords at their maximum.
std::vector<uint8_t> SampleRecord(size_t size = kRecordSize) {
  std::vector<uint8_t> b(std::max<size_t>(size, kRecordSize));
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  const char date[] = "10-01-90";
  b[0] = 5;  // "10-01" in use, "-90" behind the length
  for (int i = 0; i < 8; ++i) b[1 + i] = static_cast<uint8_t>(date[i]);
  for (int i = kTailWordsOffset; i < kRecordSize; ++i) b[i] = 0xFF;
  b.resize(size);
  return b;
}

class LogFileTest : public testing::Test {
 protected:
  void Load() {
    OpenUsageLog(state_);
    ReadUsageLog(state_);
  }
  // The exit code of a step that must end the run, or -1.
  template <typename F>
  int ExitOf(F step) {
    try {
      step();
    } catch (const console::RunEnded& end) {
      return end.exit_code;
    }
    return -1;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const auto& e : con_.EventsOf(MemoryConsole::Event::Kind::kLine)) out.push_back(e.text);
    return out;
  }

  ScopedTempDir dir_;
  MemoryConsole con_;
  FaultyFileOps files_;
  ProgramState state_{con_, files_};
};

TEST_F(LogFileTest, RecordRoundTripsByteForByte) {
  for (size_t size : {size_t{71}, size_t{100}}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> bytes = SampleRecord(size);
    WriteFileBytes(kLogFileName, bytes);
    Load();
    EXPECT_EQ(LogStartText(state_.log), "10-01");
    EXPECT_EQ(state_.log.tail_words[6], 65535);
    EXPECT_EQ(state_.log.hour_minutes[0], bytes[9] | bytes[10] << 8);
    con_.Press(Input::Key('x'));
    SaveUsageLog(state_);
    bytes.resize(kRecordSize);
    EXPECT_EQ(ReadFileBytes(kLogFileName), bytes);
    con_.Press(Input::Key('x'));
    SaveUsageLog(state_);
    EXPECT_EQ(ReadFileBytes(kLogFileName), bytes) << "a second save differs";
  }
}

TEST_F(LogFileTest, DecodeReadsTheFieldsAtTheirOffsets) {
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

TEST_F(LogFileTest, ShortFilesStopWithError100) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{70}}) {
    SCOPED_TRACE(size);
    WriteFileBytes(kLogFileName, SampleRecord(size));
    OpenUsageLog(state_);
    EXPECT_EQ(ExitOf([&] { ReadUsageLog(state_); }), 100);
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back(), "Runtime error 100 at 0001:0000.");
    EXPECT_EQ(ReadFileBytes(kLogFileName), SampleRecord(size));
    if (state_.log_fd >= 0) files_.Close(state_.log_fd);
  }
}

TEST_F(LogFileTest, LogThatCannotBeOpenedShowsTheWindowAndEndsWithOne) {
  auto expect_window = [&](const char* what) {
    SCOPED_TRACE(what);
    MemoryConsole con;
    ProgramState state(con, files_);
    EXPECT_EQ(ExitOf([&] { OpenUsageLog(state); }), 1);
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

TEST_F(LogFileTest, SaveWindowShowsEachStageAsTheFileOperationsPass) {
  WriteFileBytes(kLogFileName, SampleRecord());
  WatchingFileOps files(con_);
  ProgramState state(con_, files);
  OpenUsageLog(state);
  ReadUsageLog(state);
  state.graph_changed = true;
  const console::Screen before = con_.cells();
  con_.Press(Input::Extended(68));  // an extended key at "Press ANY key"
  con_.Press(Input::Key('z'));
  SaveUsageLog(state);

  const std::string shade(1, '\xB0'), block(1, '\xDB');
  auto bar = [&](int shaded) {
    std::string s;
    for (int i = 0; i < 20; ++i) s += i < shaded ? shade : block;
    return s;
  };
  EXPECT_EQ(files.seen, (std::vector<std::string>{"open " + bar(5), "write " + bar(10),
                                                  "sync " + bar(15)}));
  EXPECT_FALSE(state.graph_changed);
  EXPECT_EQ(con_.cells(), before) << "the window did not restore the screen";
  EXPECT_EQ(con_.keys_left(), 1u) << "the whole extended key is consumed, no more";
  auto tones = con_.EventsOf(MemoryConsole::Event::Kind::kTone);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_EQ(tones[0].a, 500);
  EXPECT_EQ(tones[0].b, 100);
}

TEST_F(LogFileTest, SaveWindowBeforeTheKey) {
  WriteFileBytes(kLogFileName, SampleRecord());
  Load();
  // Look at the window while the key is awaited: the script runs out there.
  EXPECT_THROW(SaveUsageLog(state_), console::ScriptExhausted);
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

class FileFaultTest : public LogFileTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(FileFaultTest, FailureStopsWithItsCodeAndKeepsTheLogWhole) {
  const FaultCase& c = GetParam();
  const std::vector<uint8_t> old_bytes = SampleRecord(100);
  WriteFileBytes(kLogFileName, old_bytes);
  files_.FailCall(c.call, c.nth, c.error, c.short_count);
  int code = ExitOf([&] {
    Load();
    state_.log.hour_minutes[3] = 999;
    state_.hours_changed.set(3);
    con_.Press(Input::Key(' '));
    SaveUsageLog(state_);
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

TEST_F(LogFileTest, SaveKeepsLinksAndPermissions) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX links and permission bits: wine makes no symbolic links (CreateSymbolicLinkW "
                  "succeeds and creates nothing); the Windows file operations' own tests cover hard links "
                  "and the read-only attribute";
#endif
  WriteFileBytes("real.bbs", SampleRecord());
  chmod("real.bbs", 0640);
  std::filesystem::create_symlink("real.bbs", kLogFileName);
  std::filesystem::create_hard_link("real.bbs", "other.bbs");
  Load();
  state_.log.hour_minutes[0] = 42;
  state_.hours_changed.set(0);
  con_.Press(Input::Key(' '));
  SaveUsageLog(state_);
  EXPECT_TRUE(std::filesystem::is_symlink(kLogFileName));
  EXPECT_EQ(ReadFileBytes("other.bbs")[kHourMinutesOffset], 42) << "the hard link was broken";
  struct stat st;
  ASSERT_EQ(stat("real.bbs", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(LogFileTest, SaveMakesTheLogAgainWhenItWentMissing) {
  WriteFileBytes(kLogFileName, SampleRecord());
  Load();
  std::filesystem::remove(kLogFileName);
  con_.Press(Input::Key(' '));
  SaveUsageLog(state_);
  EXPECT_EQ(ReadFileBytes(kLogFileName), SampleRecord());
}

}  // namespace
}  // namespace usagelog

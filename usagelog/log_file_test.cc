#include "usagelog/log_file.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "console/keys.h"
#include "console/memory_console.h"
#include "usagelog/calendar.h"
#include "usagelog/faulty_file_ops.h"
#include "usagelog/scale.h"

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
  // Saves with a key ready for "Press ANY key"; the exit code, or -1.
  int Save() {
    con_.Press(Input::Key(' '));
    return ExitOf([&] { SaveUsageLog(state_); });
  }
  std::string LastLine() const {
    const auto lines = Lines();
    return lines.empty() ? "" : lines.back();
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
  con_.Press(Input::Extended(console::keys::kF10));  // an extended key at "Press ANY key"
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

// A row that fails is shown by its name, not by its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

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


#ifndef _WIN32
// The save where start-up found the log: never through a link that was not
// there, never into another file than the one a link led to.
struct LinkCase {
  const char* name;
  bool link_at_start;                   // TIMELOG.BBS -> real.bbs at start-up
  void (*meanwhile)();                  // what another program does before the save
  int exit_code;                        // -1: the save goes through
  const char* saved_in;                 // the file that holds the new record, or ""
};

// TIMELOG.BBS, a file or a link, made a link to victim.bbs.
void LinkTheLogToVictim() {
  std::filesystem::remove(kLogFileName);
  std::filesystem::create_symlink("victim.bbs", kLogFileName);
}
void SwapInDanglingLink() {
  std::filesystem::remove(kLogFileName);
  std::filesystem::create_symlink("nowhere.bbs", kLogFileName);
}
void ReplaceTheLogByANewFile() {
  WriteFileBytes("new.tmp", SampleRecord());
  std::filesystem::rename("new.tmp", kLogFileName);
}
void ReplaceTheLinksTarget() {
  WriteFileBytes("new.tmp", SampleRecord());
  std::filesystem::rename("new.tmp", "real.bbs");
}
void RemoveTheLinksTarget() { std::filesystem::remove("real.bbs"); }
void LeaveAlone() {}

// A row that fails is shown by its name, not by its bytes.
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class LinkTest : public LogFileTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(LinkTest, SaveWritesOnlyWhereStartUpFoundTheLog) {
  const LinkCase& c = GetParam();
  const std::vector<uint8_t> victim(14000, 'v');
  WriteFileBytes("victim.bbs", victim);
  if (c.link_at_start) {
    WriteFileBytes("real.bbs", SampleRecord());
    std::filesystem::create_symlink("real.bbs", kLogFileName);
  } else {
    WriteFileBytes(kLogFileName, SampleRecord());
  }
  Load();
  state_.log.hour_minutes[0] = 42;
  state_.hours_changed.set(0);
  c.meanwhile();
  EXPECT_EQ(Save(), c.exit_code);
  if (c.exit_code >= 0) {
    char want[64];
    std::snprintf(want, sizeof want, "Runtime error %03d at 0003:0001.", c.exit_code);
    EXPECT_EQ(LastLine(), want);
  }
  EXPECT_EQ(ReadFileBytes("victim.bbs"), victim) << "written through a link";
  EXPECT_FALSE(std::filesystem::exists("nowhere.bbs")) << "made a file at a link's target";
  if (*c.saved_in) {
    std::vector<uint8_t> want = SampleRecord();
    want[kHourMinutesOffset] = 42;
    want[kHourMinutesOffset + 1] = 0;
    EXPECT_EQ(ReadFileBytes(c.saved_in), want);
  }
}

const LinkCase kLinkCases[] = {
    {"FileThenLinkToAnotherFile", false, LinkTheLogToVictim, kErrorNotTheLog, ""},
    {"FileThenDanglingLink", false, SwapInDanglingLink, kErrorNotTheLog, ""},
    {"FileReplacedByANewFile", false, ReplaceTheLogByANewFile, -1, kLogFileName},
    {"LinkLeftAlone", true, LeaveAlone, -1, "real.bbs"},
    {"LinkPointedElsewhere", true, LinkTheLogToVictim, kErrorNotTheLog, ""},
    {"LinksTargetReplaced", true, ReplaceTheLinksTarget, kErrorNotTheLog, ""},
    {"LinksTargetRemoved", true, RemoveTheLinksTarget, kErrorNotTheLog, ""},
};
INSTANTIATE_TEST_SUITE_P(Links, LinkTest, testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return info.param.name; });

// Makes something other than a regular file at the name; false when this
// system cannot.
bool MakeOddFile(const std::string& kind, const std::string& name) {
  if (kind == "fifo") return mkfifo(name.c_str(), 0666) == 0;
  if (kind == "socket") {
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
    const bool bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return bound;
  }
  if (kind == "link to fifo") return mkfifo("fifo", 0666) == 0 && symlink("fifo", name.c_str()) == 0;
  // A device, through a link.
  return std::filesystem::exists(kind) && symlink(kind.c_str(), name.c_str()) == 0;
}

const char* const kOddFiles[] = {"fifo", "socket", "link to fifo", "/dev/zero", "/dev/null", "/dev/tty"};

TEST_F(LogFileTest, NoRegularFileIsALogThatCannotBeOpened) {
  for (const char* kind : kOddFiles) {
    SCOPED_TRACE(kind);
    std::filesystem::remove(kLogFileName);
    std::filesystem::remove("fifo");
    if (!MakeOddFile(kind, kLogFileName)) {
      ADD_FAILURE() << "could not make the odd file";
      continue;
    }
    MemoryConsole con;
    ProgramState state(con, files_);
    EXPECT_EQ(ExitOf([&] { OpenUsageLog(state); }), 1);
    EXPECT_EQ(con.TextAt(27, 7, 23), " TIMELOG.BBS not found!");
    EXPECT_EQ(state.log_fd, -1);
  }
}

TEST_F(LogFileTest, SaveRefusesWhatIsNoLongerARegularFile) {
  struct Case {
    bool link_at_start;
    const char* now;  // what takes the name before the save
    int exit_code;
  };
  const Case cases[] = {
      {false, "fifo", ENXIO},
      {false, "/dev/zero", kErrorNotTheLog},  // a link, and one that was not there
      {true, "link to fifo", ENXIO},
      {true, "/dev/zero", ENXIO},
  };
  const int fd_before = dup(0);
  close(fd_before);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.now) + (c.link_at_start ? ", a link at start-up" : ", a file at start-up"));
    std::filesystem::remove(kLogFileName);
    std::filesystem::remove("fifo");
    WriteFileBytes("real.bbs", SampleRecord());
    if (c.link_at_start) std::filesystem::create_symlink("real.bbs", kLogFileName);
    else WriteFileBytes(kLogFileName, SampleRecord());
    MemoryConsole con;
    ProgramState state(con, files_);
    ASSERT_EQ(ExitOf([&] {
                OpenUsageLog(state);
                ReadUsageLog(state);
              }),
              -1);
    std::filesystem::remove(kLogFileName);
    ASSERT_TRUE(MakeOddFile(c.now, kLogFileName));
    con.Press(Input::Key(' '));
    EXPECT_EQ(ExitOf([&] { SaveUsageLog(state); }), c.exit_code);
    auto lines = con.EventsOf(MemoryConsole::Event::Kind::kLine);
    ASSERT_EQ(lines.size(), 1u);
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at 0003:0001.", c.exit_code);
    EXPECT_EQ(lines[0].text, line);
    EXPECT_EQ(ReadFileBytes("real.bbs"), SampleRecord());
    if (state.log_fd >= 0) files_.Close(state.log_fd);
  }
  const int fd_after = dup(0);
  close(fd_after);
  EXPECT_EQ(fd_after, fd_before) << "a descriptor left open";
}

#else
TEST_F(LogFileTest, SaveWritesOnlyWhereStartUpFoundTheLog) {
  GTEST_SKIP() << "symbolic links, FIFOs, sockets and devices at the log's name: POSIX only (wine "
                  "makes no symbolic links)";
}
#endif  // _WIN32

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

class CreatedLogTest : public LogFileTest, public testing::WithParamInterface<CreatedCase> {};

TEST_P(CreatedLogTest, FileMadeAndNotFilledIsRemoved) {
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
  EXPECT_EQ(files_.calls(FileCall::kCreateNew), 1);
  const std::string file = c.file;
  EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(kLogFileName)), file != "none");
  if (file == "new") {
    EXPECT_EQ(ReadFileBytes(kLogFileName), SampleRecord());
  } else if (file == "empty") {
    EXPECT_TRUE(ReadFileBytes(kLogFileName).empty());
  }
}

FaultCase Fail(FileCall call, int nth, int error, bool short_count = false) {
  return {"", call, nth, error, short_count, 0, "", false};
}

const CreatedCase kCreatedCases[] = {
    {"Saved", {}, -1, "", "new"},
    {"WriteDiskFull", {Fail(FileCall::kWriteAt, 1, ENOSPC)}, 101, "0004:0001", "none"},
    {"WriteShort", {Fail(FileCall::kWriteAt, 1, 0, true)}, 101, "0004:0001", "none"},
    {"ReadBack", {Fail(FileCall::kRead, 2, EIO)}, 5, "0008:0001", "none"},
    // Left empty: the removal's failure is what the run reports.
    {"WriteThenRemoveFails",
     {Fail(FileCall::kWriteAt, 1, ENOSPC), Fail(FileCall::kRemove, 1, EACCES)},
     13, "0009:0001", "empty"},
    {"DirectoryFlush", {Fail(FileCall::kSyncDirectory, 1, EIO)}, 5, "0006:0001", "new"},
};
INSTANTIATE_TEST_SUITE_P(MadeAnew, CreatedLogTest, testing::ValuesIn(kCreatedCases),
                         [](const auto& info) { return info.param.name; });

TEST_F(LogFileTest, OnlyANewFileHasItsDirectoryFlushed) {
  WriteFileBytes(kLogFileName, SampleRecord());
  Load();
  EXPECT_EQ(Save(), -1);
  EXPECT_EQ(files_.calls(FileCall::kSyncDirectory), 0);
  std::filesystem::remove(kLogFileName);
  EXPECT_EQ(Save(), -1);
  EXPECT_EQ(files_.calls(FileCall::kSyncDirectory), 1);
  EXPECT_EQ(files_.calls(FileCall::kSync), 2);
}

#ifndef _WIN32
// A real full file system: a tmpfs of one page, mounted here when the test
// may (root); the log is deleted during the run and the disk filled.
TEST(FullDiskTest, LogMadeAnewOnAFullDiskIsRemovedAgain) {
  ScopedTempDir dir;
  if (mount("busyplot-full", dir.path().c_str(), "tmpfs", 0, "size=8k,nr_inodes=16") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << "); needs root";
  std::filesystem::current_path(dir.path());
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() {
      std::filesystem::current_path("/");
      umount2(at.c_str(), MNT_DETACH);
    }
  } unmount{dir.path()};
  WriteFileBytes(kLogFileName, SampleRecord());
  MemoryConsole con;
  posix::PosixFileOps files;
  ProgramState state(con, files);
  OpenUsageLog(state);
  ReadUsageLog(state);
  std::filesystem::remove(kLogFileName);
  {
    std::ofstream filler("filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0; i < 16 && filler.write(block.data(), block.size()); ++i) filler.flush();
  }
  con.Press(Input::Key(' '));
  int code = -1;
  try {
    SaveUsageLog(state);
  } catch (const console::RunEnded& end) {
    code = end.exit_code;
  }
  EXPECT_EQ(code, kErrorShortWrite);
  const auto lines = con.EventsOf(MemoryConsole::Event::Kind::kLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Runtime error 101 at 0004:0001.");
  EXPECT_FALSE(std::filesystem::exists(kLogFileName)) << "an empty log left on the full disk";
  if (state.log_fd >= 0) files.Close(state.log_fd);
  // The next start says the log is missing, as it did before the save.
  MemoryConsole next;
  ProgramState again(next, files);
  EXPECT_THROW(OpenUsageLog(again), console::RunEnded);
  EXPECT_EQ(next.TextAt(27, 7, 23), " TIMELOG.BBS not found!");
}

#else
TEST(FullDiskTest, LogMadeAnewOnAFullDiskIsRemovedAgain) {
  GTEST_SKIP() << "mounts a small tmpfs: Linux only";
}
#endif  // _WIN32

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

class GiveBackTest : public LogFileTest, public testing::WithParamInterface<GiveBackCase> {};

TEST_P(GiveBackTest, PartWrittenRecordIsGivenBackWhole) {
  const GiveBackCase& c = GetParam();
  WriteFileBytes(kLogFileName, SampleRecord());
  Load();
  state_.log.hour_minutes[3] = 999;
  state_.hours_changed.set(3);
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

TEST_F(LogFileTest, LongerFileIsGivenBackItsFirstRecordAlone) {
  // Cut to one record before the write: that record is what comes back.
  WriteFileBytes(kLogFileName, SampleRecord(100));
  Load();
  state_.log.hour_minutes[3] = 999;
  state_.hours_changed.set(3);
  files_.FailCall(FileCall::kWriteAt, 1, 0, true);
  EXPECT_EQ(Save(), kErrorShortWrite);
  EXPECT_EQ(ReadFileBytes(kLogFileName), SampleRecord());
}

// What a board adds to the log while the graph shows survives a save: the
// fields this run did not change are written as the file holds them then.
class BoardWritesMeanwhileTest : public LogFileTest {
 protected:
  // Loads the sample record on a scale of 14 days (level unit 42).
  // Hours 3, 5 and 9 hold values on the scale, the others more than it
  // holds.
  void LoadOnAScale() {
    WriteFileBytes(kLogFileName, OnAScale());
    Load();
    state_.day_count = 14;
    SetUpScale(state_);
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
  StepBarUp(state_, 3);
  const int edited = state_.log.hour_minutes[3];
  ASSERT_EQ(edited, 5 * 42);
  std::vector<uint8_t> board = BoardAdds();
  EXPECT_EQ(Save(), -1);
  std::vector<uint8_t> want = board;
  want[kHourMinutesOffset + 6] = static_cast<uint8_t>(edited);
  want[kHourMinutesOffset + 7] = static_cast<uint8_t>(edited >> 8);
  EXPECT_EQ(ReadFileBytes(kLogFileName), want) << "the edited hour is the run's, all else the board's";
}

TEST_F(BoardWritesMeanwhileTest, StepDownAndCappedHoursAreTheRunsToo) {
  LoadOnAScale();
  CapHourValues(state_);  // hour 7 among others
  ASSERT_TRUE(state_.values_capped);
  StepBarDown(state_, 5);  // 200 minutes: level 4, down to 3 x 42
  std::vector<uint8_t> board = ReadFileBytes(kLogFileName);
  board[kHourMinutesOffset + 2 * 7] = 1, board[kHourMinutesOffset + 2 * 5] = 2;
  board[kHourMinutesOffset + 2 * 9] = 3;
  WriteFileBytes(kLogFileName, board);
  EXPECT_EQ(Save(), -1);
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
  state_.today = today;
  StepBackLogStart(state_);
  ASSERT_EQ(LogStartText(state_.log), "09-30-90");
  std::vector<uint8_t> board = BoardAdds();
  EXPECT_EQ(Save(), -1);
  std::vector<uint8_t> want = board;
  const char stepped[] = "09-30-90";
  std::copy(stepped, stepped + 8, want.begin() + 1);
  EXPECT_EQ(ReadFileBytes(kLogFileName), want);
}

TEST_F(BoardWritesMeanwhileTest, NewLogStartOnDiskGetsTheRunsRecordWhole) {
  LoadOnAScale();
  StepBarUp(state_, 3);
  const RecordBytes run = EncodeUsageLog(state_.log);
  std::vector<uint8_t> board = BoardAdds();
  board[2] = '2';  // the board began a new log: "12-01-90"
  WriteFileBytes(kLogFileName, board);
  EXPECT_EQ(Save(), -1);
  EXPECT_EQ(ReadFileBytes(kLogFileName), std::vector<uint8_t>(run.begin(), run.end()));
}

}  // namespace
}  // namespace usagelog

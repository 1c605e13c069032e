// The save and the start-up opening of TIMELOG.BBS where POSIX file systems
// differ: symbolic links, FIFOs, sockets and devices at the log's name, and
// a real full disk.
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "testing/log_access_testing.h"
#include "testing/memory_console.h"
#include "posix/file_ops_posix.h"
#include "testing/faulty_file_ops.h"
#include "usagelog/log_file.h"

namespace usagelog {
namespace {

class SavePosixTest : public LogAccessFixture {};

using console::Input;
using console::MemoryConsole;

TEST_F(SavePosixTest, SaveKeepsLinksAndPermissions) {
  WriteFileBytes("real.bbs", SampleRecord());
  chmod("real.bbs", 0640);
  std::filesystem::create_symlink("real.bbs", kLogFileName);
  std::filesystem::create_hard_link("real.bbs", "other.bbs");
  Load();
  run_.data.log.hour_minutes[0] = 42;
  run_.data.hours_changed.set(0);
  con_.Press(Input::Key(' '));
  app::SaveUsageLog(run_);
  EXPECT_TRUE(std::filesystem::is_symlink(kLogFileName));
  EXPECT_EQ(ReadFileBytes("other.bbs")[kHourMinutesOffset], 42) << "the hard link was broken";
  struct stat st;
  ASSERT_EQ(stat("real.bbs", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The save where start-up found the log: never through a link that was not
// there, never into another file than the one a link led to.
struct LinkCase {
  const char* name;
  bool link_at_start;                   // TIMELOG.BBS -> real.bbs at start-up
  void (*meanwhile)();                  // what another program does before the save
  int exit_code;                        // kNoStop: the save goes through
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

class LinkTest : public SavePosixTest, public testing::WithParamInterface<LinkCase> {};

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
  run_.data.log.hour_minutes[0] = 42;
  run_.data.hours_changed.set(0);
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
    {"FileReplacedByANewFile", false, ReplaceTheLogByANewFile, kNoStop, kLogFileName},
    {"LinkLeftAlone", true, LeaveAlone, kNoStop, "real.bbs"},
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

TEST_F(SavePosixTest, NoRegularFileIsALogThatCannotBeOpened) {
  for (const char* kind : kOddFiles) {
    SCOPED_TRACE(kind);
    std::filesystem::remove(kLogFileName);
    std::filesystem::remove("fifo");
    if (!MakeOddFile(kind, kLogFileName)) {
      ADD_FAILURE() << "could not make the odd file";
      continue;
    }
    MemoryConsole con;
    app::Run run(con, files_);
    LogHandle log(files_);
    EXPECT_EQ(ExitOf([&] { app::OpenUsageLog(run, log); }), 1);
    EXPECT_EQ(con.TextAt(27, 7, 23), " TIMELOG.BBS not found!");
    EXPECT_FALSE(log.is_open());
  }
}

TEST_F(SavePosixTest, SaveRefusesWhatIsNoLongerARegularFile) {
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
    app::Run run(con, files_);
    ASSERT_EQ(ExitOf([&] { LoadLog(run); }), kNoStop);
    std::filesystem::remove(kLogFileName);
    ASSERT_TRUE(MakeOddFile(c.now, kLogFileName));
    con.Press(Input::Key(' '));
    EXPECT_EQ(ExitOf([&] { app::SaveUsageLog(run); }), c.exit_code);
    auto lines = con.EventsOf(MemoryConsole::Event::Kind::kLine);
    ASSERT_EQ(lines.size(), 1u);
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at 0003:0001.", c.exit_code);
    EXPECT_EQ(lines[0].text, line);
    EXPECT_EQ(ReadFileBytes("real.bbs"), SampleRecord());
  }
  const int fd_after = dup(0);
  close(fd_after);
  EXPECT_EQ(fd_after, fd_before) << "a descriptor left open";
}

// Every limit on descriptors, from none left upwards: a save either
// succeeds, with the new record in the log, or stops with an error and the
// log as it was (none, for a log made anew). What the save needs is opened
// before anything is named or written.
TEST_F(SavePosixTest, EveryDescriptorLimitGivesTheNewLogOrAnErrorAndTheOldOne) {
  WriteFileBytes(kLogFileName, SampleRecord());
  Load();
  run_.data.log.hour_minutes[3] = 42;
  run_.data.hours_changed.set(3);
  std::vector<uint8_t> saved = SampleRecord();
  saved[kHourMinutesOffset + 2 * 3] = 42;
  saved[kHourMinutesOffset + 2 * 3 + 1] = 0;
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const int lowest_free = dup(0);
  close(lowest_free);
  for (bool anew : {true, false}) {
    int saves = 0;
    for (int more = 0; more <= 4; ++more) {
      SCOPED_TRACE(std::string(anew ? "made anew" : "existing") + ", descriptors left: " + std::to_string(more));
      if (anew) std::filesystem::remove(kLogFileName);
      else WriteFileBytes(kLogFileName, SampleRecord());
      const rlimit small{static_cast<rlim_t>(lowest_free + more), limit.rlim_max};
      ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &small), 0);
      const int code = Save();
      ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
      if (code == kNoStop) {
        ++saves;
        EXPECT_EQ(ReadFileBytes(kLogFileName), saved);
      } else {
        EXPECT_EQ(code, EMFILE);
        EXPECT_EQ(LastLine().substr(0, 22), "Runtime error 024 at 0");
        if (anew) EXPECT_FALSE(std::filesystem::exists(kLogFileName)) << "an error, and yet a log";
        else EXPECT_EQ(ReadFileBytes(kLogFileName), SampleRecord());
      }
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
      EXPECT_LE(names.size(), 1u) << "a hidden name left";
    }
    EXPECT_GE(saves, 2) << "no limit let the save through";
  }
}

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
  app::Run run(con, files);
  LoadLog(run);
  std::filesystem::remove(kLogFileName);
  {
    std::ofstream filler("filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0; i < 16 && filler.write(block.data(), block.size()); ++i) filler.flush();
  }
  con.Press(Input::Key(' '));
  int code = -1;
  try {
    app::SaveUsageLog(run);
  } catch (const console::RunEnded& end) {
    code = end.exit_code;
  }
  EXPECT_EQ(code, kErrorShortWrite);
  const auto lines = con.EventsOf(MemoryConsole::Event::Kind::kLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Runtime error 101 at 0004:0001.");
  EXPECT_FALSE(std::filesystem::exists(kLogFileName)) << "an empty log left on the full disk";
  // The next start says the log is missing, as it did before the save.
  MemoryConsole next;
  app::Run again(next, files);
  LogHandle log(files);
  EXPECT_THROW(app::OpenUsageLog(again, log), console::RunEnded);
  EXPECT_EQ(next.TextAt(27, 7, 23), " TIMELOG.BBS not found!");
}

}  // namespace
}  // namespace usagelog

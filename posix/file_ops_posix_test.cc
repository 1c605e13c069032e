#include "posix/file_ops_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/faulty_file_ops.h"

namespace posix {
namespace {

using usagelog::Linked;
using usagelog::ReadFileBytes;
using usagelog::WriteFileBytes;

const std::vector<uint8_t> kRecord(71, 0x41);
const std::vector<uint8_t> kOther(14, 0x6F);

// Every name in a directory, hidden ones too, sorted.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct UnseenCase {
  const char* label;
  bool nameless_files;  // false: the hidden name, as where O_TMPFILE is refused
  const char* directory;
};

class UnseenFileTest : public testing::TestWithParam<UnseenCase> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(GetParam().directory);
    name_ = std::string(GetParam().directory) + "/TIMELOG.BBS";
  }
  usagelog::ScopedTempDir dir_;
  PosixFileOps files_{GetParam().nameless_files};
  std::string name_;
};

TEST_P(UnseenFileTest, AppearsWholeUnderItsNameWhenLinked) {
  const mode_t mask = ::umask(022);
  const int fd = files_.CreateUnseen(name_);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_EQ(files_.WriteAt(fd, kRecord.data(), kRecord.size(), 0), 71);
  // Until it is linked nobody finds it under the name.
  EXPECT_FALSE(std::filesystem::exists(name_));
  for (const std::string& entry : Entries(GetParam().directory)) EXPECT_EQ(entry[0], '.') << entry;
  ASSERT_EQ(files_.Sync(fd), 0);
  ASSERT_EQ(files_.LinkUnseen(fd, name_), Linked::kDone) << std::strerror(errno);
  EXPECT_EQ(ReadFileBytes(name_), kRecord);
  EXPECT_EQ(Entries(GetParam().directory), std::vector<std::string>{"TIMELOG.BBS"});
  // Writes after the link reach the named file.
  ASSERT_EQ(files_.WriteAt(fd, "B", 1, 0), 1);
  ASSERT_EQ(files_.Close(fd), 0);
  EXPECT_EQ(ReadFileBytes(name_)[0], 'B');
  struct stat st;
  ASSERT_EQ(::stat(name_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(st.st_nlink, 1u);
  ::umask(mask);
}

TEST_P(UnseenFileTest, NeverReplacesAFileThatAppearedMeanwhile) {
  const int fd = files_.CreateUnseen(name_);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_EQ(files_.WriteAt(fd, kRecord.data(), kRecord.size(), 0), 71);
  WriteFileBytes(name_, kOther);
  EXPECT_EQ(files_.LinkUnseen(fd, name_), Linked::kNameTaken);
  EXPECT_EQ(ReadFileBytes(name_), kOther);
  // A symbolic link at the name, dangling or not, is not followed.
  std::filesystem::remove(name_);
  std::filesystem::create_symlink("ELSEWHERE", name_);
  EXPECT_EQ(files_.LinkUnseen(fd, name_), Linked::kNameTaken);
  EXPECT_FALSE(std::filesystem::exists(std::string(GetParam().directory) + "/ELSEWHERE"));
  ASSERT_EQ(files_.Close(fd), 0);
  EXPECT_EQ(Entries(GetParam().directory), std::vector<std::string>{"TIMELOG.BBS"});
}

TEST_P(UnseenFileTest, ClosedBeforeTheLinkLeavesNothing) {
  const int fd = files_.CreateUnseen(name_);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_EQ(files_.WriteAt(fd, kRecord.data(), kRecord.size(), 0), 71);
  ASSERT_EQ(files_.Close(fd), 0);
  EXPECT_TRUE(Entries(GetParam().directory).empty());
  // And so does one the file operations still held when they ended.
  {
    PosixFileOps files(GetParam().nameless_files);
    ASSERT_GE(files.CreateUnseen(name_), 0);
  }
  EXPECT_TRUE(Entries(GetParam().directory).empty());
}

const UnseenCase kUnseenCases[] = {
    {"Nameless", true, "."},
    {"HiddenName", false, "."},
    {"NamelessInADirectory", true, "board"},
    {"HiddenNameInADirectory", false, "board"},
};
INSTANTIATE_TEST_SUITE_P(BothWays, UnseenFileTest, testing::ValuesIn(kUnseenCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Whoever may write the log's directory and knows how a hidden name is
// made could take every one first. Here every name the process id and the
// clock lead to (the id shifted up and the seconds, then the steps of a
// linear congruential sequence from there) is taken, as links to a file
// the save must not touch: the save still gets a name of its own, and
// nothing of the planted files changes.
TEST(UnseenFileNameTest, NamesThatCanBeForeseenCannotMakeTheSaveFail) {
  usagelog::ScopedTempDir dir;
  WriteFileBytes("victim", kOther);
  std::vector<std::string> planted;
  const unsigned long long now = static_cast<unsigned long long>(::time(nullptr));
  for (unsigned long long second = now - 2; second <= now + 5; ++second) {
    unsigned long long number = static_cast<unsigned long long>(::getpid()) << 32 ^ second;
    for (int step = 0; step < 100; ++step) {
      char digits[24];
      std::snprintf(digits, sizeof digits, "%llx", number);
      const std::string name = std::string(".TIMELOG.BBS.") + digits;
      if (::symlink("victim", name.c_str()) == 0) planted.push_back(name);
      number = number * 6364136223846793005ull + 1442695040888963407ull;
    }
  }
  ASSERT_GT(planted.size(), 700u);
  PosixFileOps files(false);
  std::vector<std::string> made;
  for (int save = 0; save < 3; ++save) {
    const int fd = files.CreateUnseen("TIMELOG.BBS");
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(files.WriteAt(fd, kRecord.data(), kRecord.size(), 0), 71);
    for (const std::string& entry : Entries("."))
      if (entry.rfind(".TIMELOG.BBS.", 0) == 0 &&
          std::find(planted.begin(), planted.end(), entry) == planted.end())
        made.push_back(entry);
    ASSERT_EQ(files.Close(fd), 0);
  }
  EXPECT_EQ(ReadFileBytes("victim"), kOther);
  ASSERT_EQ(made.size(), 3u);
  for (const std::string& name : made) {
    const std::string digits = name.substr(std::strlen(".TIMELOG.BBS."));
    EXPECT_EQ(digits.size(), 16u) << name;
    EXPECT_EQ(digits.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
  }
  EXPECT_NE(made[0], made[1]);
  EXPECT_NE(made[1], made[2]);
}

// A read-only file system (a tmpfs mounted so, where the test may mount):
// neither way makes a file, and the error is the system's.
TEST(UnseenFileFailureTest, ReadOnlyFileSystemGivesTheSystemsError) {
  usagelog::ScopedTempDir dir;
  std::filesystem::create_directory("board");
  if (::mount("busyplot-ro", "board", "tmpfs", MS_RDONLY, "size=8k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); needs root";
  for (bool nameless : {true, false}) {
    PosixFileOps files(nameless);
    errno = 0;
    EXPECT_EQ(files.CreateUnseen("board/TIMELOG.BBS"), -1);
    EXPECT_EQ(errno, EROFS) << (nameless ? "nameless" : "hidden name");
  }
  ::umount("board");
}

class LockTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes("TIMELOG.BBS", kRecord);
    first_ = files_.OpenReadWrite("TIMELOG.BBS", usagelog::Links::kRefuse);
    second_ = other_.OpenReadWrite("TIMELOG.BBS", usagelog::Links::kRefuse);
    ASSERT_GE(first_, 0);
    ASSERT_GE(second_, 0);
  }
  void TearDown() override {
    files_.Close(first_);
    other_.Close(second_);
  }
  usagelog::ScopedTempDir dir_;
  PosixFileOps files_;
  PosixFileOps other_;  // another copy of the program, as far as locks go
  int first_ = -1;
  int second_ = -1;
};

TEST_F(LockTest, SecondHolderIsRefusedAtOnceUntilTheLockIsGivenBack) {
  ASSERT_EQ(files_.Lock(first_), 0);
  errno = 0;
  EXPECT_EQ(other_.Lock(second_), -1);
  EXPECT_TRUE(other_.LockBusy(errno)) << std::strerror(errno);
  // The lock keeps nobody from the bytes.
  uint8_t byte = 0;
  EXPECT_EQ(other_.WriteAt(second_, "Z", 1, 70), 1);
  EXPECT_EQ(::pread(second_, &byte, 1, 0), 1);
  ASSERT_EQ(files_.Unlock(first_), 0);
  EXPECT_EQ(other_.Lock(second_), 0);
  EXPECT_EQ(files_.Lock(first_), -1) << "now the first is refused";
}

TEST_F(LockTest, CloseGivesTheLockBack) {
  ASSERT_EQ(files_.Lock(first_), 0);
  ASSERT_EQ(files_.Close(first_), 0);
  first_ = -1;
  EXPECT_EQ(other_.Lock(second_), 0);
}

// Another program's lock on the log, of either kind (a process's record
// lock, as lockf and most programs take, or one of a file description),
// is a lock held by another: it keeps the save from the log just so.
TEST_F(LockTest, AnotherProgramsRecordLockIsBusyToo) {
  for (const int command : {F_SETLK, F_OFD_SETLK}) {
    SCOPED_TRACE(command == F_SETLK ? "F_SETLK" : "F_OFD_SETLK");
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      const int fd = ::open("TIMELOG.BBS", O_RDWR);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_len = 1;  // one byte is enough to conflict with a whole-file lock
      if (fd < 0 || ::fcntl(fd, command, &lock) != 0) ::_exit(1);
      ::pause();
      ::_exit(0);
    }
    errno = 0;
    int r = 0;
    for (int tries = 0; tries < 200 && (r = files_.Lock(first_)) == 0; ++tries) {
      files_.Unlock(first_);  // the holder has not locked yet
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int error = errno;
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(files_.LockBusy(error)) << std::strerror(error);
    EXPECT_EQ(files_.Lock(first_), 0) << "the holder's end gives it back";
    files_.Unlock(first_);
  }
}

int g_file_size_signals = 0;
extern "C" void CountFileSizeSignal(int) { ++g_file_size_signals; }

// A file-size limit of 40 bytes: the write of a record stops there with
// EFBIG, and SIGXFSZ, which would end the program, is neither raised nor
// left changed.
TEST(FileSizeLimitTest, WriteBeyondTheLimitFailsWithEfbigAndRaisesNoSignal) {
  usagelog::ScopedTempDir dir;
  WriteFileBytes("TIMELOG.BBS", {});
  PosixFileOps files;
  const int fd = files.OpenReadWrite("TIMELOG.BBS", usagelog::Links::kRefuse);
  ASSERT_GE(fd, 0);
  struct sigaction counting {};
  counting.sa_handler = CountFileSizeSignal;
  sigemptyset(&counting.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGXFSZ, &counting, &previous), 0);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit small{40, limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

  errno = 0;
  const ssize_t written = files.WriteAt(fd, kRecord.data(), kRecord.size(), 0);
  const int write_error = errno;
  errno = 0;
  const int cut = files.Truncate(fd, 100);
  const int cut_error = errno;

  setrlimit(RLIMIT_FSIZE, &limit);
  struct sigaction after {};
  sigaction(SIGXFSZ, &previous, &after);
  files.Close(fd);
  EXPECT_EQ(written, 40);
  EXPECT_EQ(write_error, EFBIG);
  EXPECT_EQ(cut, -1);
  EXPECT_EQ(cut_error, EFBIG);
  EXPECT_EQ(g_file_size_signals, 0);
  EXPECT_EQ(after.sa_handler, &CountFileSizeSignal);
  EXPECT_EQ(ReadFileBytes("TIMELOG.BBS").size(), 40u);
}

TEST(NamesInAnyCaseTest, FindsTheNamesThatDifferOnlyInCase) {
  usagelog::ScopedTempDir dir;
  std::filesystem::create_directory("board");
  for (const char* name : {"board/timelog.bbs", "board/TimeLog.Bbs", "board/TIMELOG.BBSX", "board/TIMELOG.BB",
                           "board/other", "board/.TIMELOG.BBS.1"})
    WriteFileBytes(name, kRecord);
  PosixFileOps files;
  EXPECT_EQ(files.NamesInAnyCase("board/TIMELOG.BBS"),
            (std::vector<std::string>{"board/TimeLog.Bbs", "board/timelog.bbs"}));
  std::filesystem::current_path("board");
  WriteFileBytes("TIMELOG.BBS", kRecord);
  EXPECT_EQ(files.NamesInAnyCase("TIMELOG.BBS"),
            (std::vector<std::string>{"TIMELOG.BBS", "TimeLog.Bbs", "timelog.bbs"}));
  EXPECT_TRUE(files.NamesInAnyCase("missing/TIMELOG.BBS").empty());
}

}  // namespace
}  // namespace posix

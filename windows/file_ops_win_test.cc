/*
 * Exercises WindowsFileOps on real files and checks each result from outside it: through raw Win32
 * handles, std::filesystem, the byte helpers or a second WindowsFileOps that stands for another
 * copy of the program. The names are relative, so the tests work in the fixture's scratch
 * directory. A failed call returns -1 and leaves a system code in errno, which has to be read
 * before another call changes it. Two tables drive the parameterized tests, one of failed opens
 * and one of share modes; the other tests follow a descriptor from its open to its Close.
 */
#include "windows/file_ops_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "testing/log_access_testing.h"
#include "testing/memory_console.h"
#include "testing/faulty_file_ops.h"
#include "usagelog/log_file.h"

namespace usagelog {
namespace {

// One record of 0x41 bytes. The tests overwrite or surround it with other values (0x5A, 0x6F, 42,
// 'B'), so a byte that was wrongly kept or wrongly changed shows.
const std::vector<uint8_t> kBytes(kRecordSize, 0x41);

class WindowsFileOpsTest : public testing::Test {
 protected:
  // Declared before files_ and so destroyed after it: the handles still held are closed before the
  // directory goes. Windows does not remove a file that is open without delete sharing.
  ScopedTempDir dir_;
  windows::WindowsFileOps files_;
};

// The errors a failed open reports: the system's own codes, which the
// "Runtime error" line shows.
struct OpenCase {
  const char* name;
  // A plain function pointer, so a case's lambda can capture nothing. It runs inside the test
  // body, when the scratch directory is there, not when the table is built.
  void (*make)();
  int error;
};

class OpenErrorTest : public WindowsFileOpsTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenErrorTest, FailsWithTheSystemCode) {
  GetParam().make();
  // Cleared so that a code left by an earlier call cannot pass for this open's.
  errno = 0;
  EXPECT_EQ(files_.OpenReadWrite("TIMELOG.BBS", Links::kFollow), -1);
  EXPECT_EQ(errno, GetParam().error);
}

// Both cases end in OpenExisting before CreateFileW: the missing name when its attributes cannot
// be read (2), the directory by its attribute (5).
const OpenCase kOpenCases[] = {
    {"Missing", [] {}, ERROR_FILE_NOT_FOUND},
    {"Directory", [] { std::filesystem::create_directory("TIMELOG.BBS"); }, ERROR_ACCESS_DENIED},
};
// The case's name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Opens, OpenErrorTest, testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsFileOpsTest, ReadOnlyAttributeIsNotWritable) {
  WriteFileBytes("TIMELOG.BBS", kBytes);
  int fd = files_.OpenReadWrite("TIMELOG.BBS", Links::kFollow);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(files_.Writable(fd));
  ASSERT_EQ(files_.Close(fd), 0);
  ASSERT_TRUE(SetFileAttributesW(L"TIMELOG.BBS", FILE_ATTRIBUTE_READONLY));
  // Windows refuses to open it for writing; wine lets root open it, and the
  // attribute then tells.
  fd = files_.OpenReadWrite("TIMELOG.BBS", Links::kFollow);
  if (fd < 0) {
    EXPECT_EQ(errno, ERROR_ACCESS_DENIED);
  } else {
    EXPECT_FALSE(files_.Writable(fd));
    files_.Close(fd);
  }
  // Taken off again because Windows does not delete a read-only file, and the scratch directory
  // has to be cleared.
  SetFileAttributesW(L"TIMELOG.BBS", FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFileOpsTest, OpenLogIsSharedForReadingAndWriting) {
  WriteFileBytes("TIMELOG.BBS", kBytes);
  const int fd = files_.OpenReadWrite("TIMELOG.BBS", Links::kFollow);
  ASSERT_GE(fd, 0);
  // A board opening the log meanwhile, as readers and writers do.
  HANDLE other = CreateFileW(L"TIMELOG.BBS", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  // Sharing must agree both ways: the first handle's share mode has to allow this one's access,
  // and this one's share mode the access the first already has.
  EXPECT_NE(other, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  EXPECT_EQ(files_.Close(fd), 0);
}

// Another program holding the log open: what its share mode leaves to the
// save's read-write open and to the print's read-only one.
struct HolderCase {
  const char* name;
  DWORD access;
  DWORD share;
  int read_write_error;  // 0: the open succeeds
  int read_only_error;
};

class HolderTest : public WindowsFileOpsTest, public testing::WithParamInterface<HolderCase> {};

TEST_P(HolderTest, OpensAsTheHoldersShareModeAllows) {
  const HolderCase& c = GetParam();
  WriteFileBytes("TIMELOG.BBS", kBytes);
  HANDLE holder = CreateFileW(L"TIMELOG.BBS", c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  // Closes what it opened, so that the first open has no part in the outcome of the second.
  const auto expect_open = [&](int fd, int error) {
    if (error == 0) {
      EXPECT_GE(fd, 0) << "error " << errno;
      if (fd >= 0) files_.Close(fd);
    } else {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(errno, error);
    }
  };
  errno = 0;
  expect_open(files_.OpenReadWrite("TIMELOG.BBS", Links::kFollow), c.read_write_error);
  errno = 0;
  expect_open(files_.OpenReadOnly("TIMELOG.BBS"), c.read_only_error);
  CloseHandle(holder);
}

// In the first two cases the holder shares reading alone, so GENERIC_WRITE is refused while the
// read-only open passes. That open must itself share writing, or WriterSharingReading would fail
// too, since the holder there already has write access.
const HolderCase kHolderCases[] = {
    {"ReaderSharingReading", GENERIC_READ, FILE_SHARE_READ, ERROR_SHARING_VIOLATION, 0},
    {"WriterSharingReading", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, ERROR_SHARING_VIOLATION, 0},
    {"SharingNothing", GENERIC_READ, 0, ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION},
    {"SharingBoth", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Holders, HolderTest, testing::ValuesIn(kHolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsFileOpsTest, WritesAtTheStartCutsAndReadsBack) {
  // Any 0x5A byte left past the record after the Truncate would show in the final comparison.
  std::vector<uint8_t> longer(100, 0x5A);
  WriteFileBytes("TIMELOG.BBS", longer);
  const int fd = files_.OpenReadWrite("TIMELOG.BBS", Links::kFollow);
  ASSERT_GE(fd, 0);
  uint8_t head[4];
  ASSERT_EQ(files_.Read(fd, head, sizeof head), 4);
  EXPECT_EQ(head[0], 0x5A);
  // The write lands at offset 0 whatever the read left the position at.
  ASSERT_EQ(files_.WriteAt(fd, kBytes.data(), kBytes.size(), 0), kRecordSize);
  ASSERT_EQ(files_.Truncate(fd, kRecordSize), 0);
  ASSERT_EQ(files_.Sync(fd), 0);
  // A name without a slash gives the directory ".". The descriptor may hold a real handle or only
  // the nothing-to-flush mark; SyncDirectory and Close must return 0 for both.
  const int directory = files_.OpenDirectoryOf("TIMELOG.BBS");
  ASSERT_GE(directory, 0) << "error " << errno;
  EXPECT_EQ(files_.SyncDirectory(directory), 0);
  EXPECT_EQ(files_.Close(directory), 0);
  ASSERT_EQ(files_.Close(fd), 0);
  EXPECT_EQ(ReadFileBytes("TIMELOG.BBS"), kBytes);
}

TEST_F(WindowsFileOpsTest, ClosedOrUnknownDescriptorsFail) {
  WriteFileBytes("TIMELOG.BBS", kBytes);
  const int fd = files_.OpenReadWrite("TIMELOG.BBS", Links::kFollow);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(files_.Close(fd), 0);
  uint8_t b;
  EXPECT_EQ(files_.Read(fd, &b, 1), -1);
  EXPECT_EQ(errno, ERROR_INVALID_HANDLE);
  // The first Close emptied the slot, so the second finds no handle and cannot close one the
  // system has since given out under the same value. Descriptor 99 fails differently, by lying
  // past the end of the table.
  EXPECT_EQ(files_.Close(fd), -1);
  EXPECT_EQ(files_.Sync(99), -1);
}

TEST_F(WindowsFileOpsTest, IdentityTellsFilesApartAndHardLinksAlike) {
  WriteFileBytes("TIMELOG.BBS", kBytes);
  WriteFileBytes("OTHER.BBS", kBytes);
  std::error_code error;
  std::filesystem::create_hard_link("TIMELOG.BBS", "LINK.BBS", error);
  const int log = files_.OpenReadWrite("TIMELOG.BBS", Links::kFollow);
  const int other = files_.OpenReadWrite("OTHER.BBS", Links::kFollow);
  ASSERT_GE(log, 0);
  ASSERT_GE(other, 0);
  FileIdentity a, b;
  ASSERT_EQ(files_.Identify(log, a), 0);
  ASSERT_EQ(files_.Identify(other, b), 0);
  EXPECT_FALSE(a == b);
  // Left out where the file system makes no hard links; the rest of the test still holds.
  if (!error) {
    const int link = files_.OpenReadWrite("LINK.BBS", Links::kFollow);
    ASSERT_GE(link, 0);
    FileIdentity c;
    ASSERT_EQ(files_.Identify(link, c), 0);
    EXPECT_TRUE(a == c);
    files_.Close(link);
  }
  files_.Close(log);
  files_.Close(other);
  EXPECT_FALSE(files_.IsSymbolicLink("TIMELOG.BBS"));
  // INVALID_FILE_ATTRIBUTES has every bit set, the reparse bit included, so a missing name would
  // pass for a link if that value were not ruled out first.
  EXPECT_FALSE(files_.IsSymbolicLink("MISSING.BBS"));
}

TEST_F(WindowsFileOpsTest, SaveWritesThroughAHardLink) {
  WriteFileBytes("REAL.BBS", kBytes);
  std::error_code error;
  std::filesystem::create_hard_link("REAL.BBS", "TIMELOG.BBS", error);
  if (error) GTEST_SKIP() << "no hard links here: " << error.message();
  console::MemoryConsole con;
  app::Run run(con, files_);
  LoadLog(run);
  run.data.log.hour_minutes[0] = 42;
  run.data.hours_changed.set(0);
  // Queued before the save starts, since nothing could press it once SaveUsageLog is running.
  con.Press(console::Input::Key(' '));
  app::SaveUsageLog(run);
  // A save that put a new file in the log's place would part the two names and leave 0x41 (65) in
  // REAL.BBS. Finding 42 there shows that the shared file itself was written.
  EXPECT_EQ(ReadFileBytes("REAL.BBS"), ReadFileBytes("TIMELOG.BBS"));
  EXPECT_EQ(ReadFileBytes("REAL.BBS")[kHourMinutesOffset], 42);
}

TEST_F(WindowsFileOpsTest, SymbolicLinksAreTold) {
  WriteFileBytes("REAL.BBS", kBytes);
  if (!CreateSymbolicLinkW(L"TIMELOG.BBS", L"REAL.BBS", 0) || !std::filesystem::exists("TIMELOG.BBS") ||
      !(GetFileAttributesW(L"TIMELOG.BBS") & FILE_ATTRIBUTE_REPARSE_POINT))
    GTEST_SKIP() << "no symbolic links here (wine's CreateSymbolicLinkW succeeds and creates nothing; "
                    "Windows needs the right to make them)";
  EXPECT_TRUE(files_.IsSymbolicLink("TIMELOG.BBS"));
  // kRefuse is decided on the link's own attributes, before a handle to it or its target is
  // opened.
  EXPECT_EQ(files_.OpenReadWrite("TIMELOG.BBS", Links::kRefuse), -1);
  EXPECT_EQ(errno, ERROR_CANT_RESOLVE_FILENAME);
}

// Every name in the working directory, sorted.
std::vector<std::string> Entries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  // directory_iterator promises no order, and the callers compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(WindowsFileOpsTest, UnseenFileAppearsWholeUnderItsNameWhenMoved) {
  const int fd = files_.CreateUnseen("TIMELOG.BBS");
  ASSERT_GE(fd, 0) << "error " << errno;
  ASSERT_EQ(files_.WriteAt(fd, kBytes.data(), kBytes.size(), 0), kRecordSize);
  ASSERT_EQ(files_.Sync(fd), 0);
  EXPECT_FALSE(std::filesystem::exists("TIMELOG.BBS"));
  // A hidden name of 16 random hexadecimal digits, another each time.
  const int second = files_.CreateUnseen("TIMELOG.BBS");
  ASSERT_GE(second, 0) << "error " << errno;
  const std::vector<std::string> hidden = Entries();
  ASSERT_EQ(hidden.size(), 2u);
  for (const std::string& name : hidden) {
    ASSERT_EQ(name.size(), std::string(".TIMELOG.BBS.").size() + 16) << name;
    // The prefix ".TIMELOG.BBS." is 1 + 11 + 1 = 13 characters, so the digits start at index 13.
    // They are lower case, as "%08x" writes them.
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 13), std::string::npos) << name;
  }
  // Never linked, so its Close deletes the hidden file; otherwise the listing after the move would
  // show two names.
  ASSERT_EQ(files_.Close(second), 0);
  ASSERT_EQ(files_.LinkUnseen(fd, "TIMELOG.BBS"), Linked::kDone) << "error " << errno;
  EXPECT_EQ(Entries(), std::vector<std::string>{"TIMELOG.BBS"});
  EXPECT_EQ(ReadFileBytes("TIMELOG.BBS"), kBytes);
  // The handle follows the file to its name.
  ASSERT_EQ(files_.WriteAt(fd, "B", 1, 0), 1);
  // LinkUnseen has dropped the descriptor from unseen_, so this Close keeps the file.
  ASSERT_EQ(files_.Close(fd), 0);
  EXPECT_EQ(ReadFileBytes("TIMELOG.BBS")[0], 'B');
  EXPECT_EQ(Entries(), std::vector<std::string>{"TIMELOG.BBS"});
}

TEST_F(WindowsFileOpsTest, UnseenFileNeverReplacesOneThatAppearedAndGoesWhenClosed) {
  const std::vector<uint8_t> other(14, 0x6F);
  const int fd = files_.CreateUnseen("TIMELOG.BBS");
  ASSERT_GE(fd, 0) << "error " << errno;
  ASSERT_EQ(files_.WriteAt(fd, kBytes.data(), kBytes.size(), 0), kRecordSize);
  // Another file takes the name between the creation and the move.
  WriteFileBytes("TIMELOG.BBS", other);
  EXPECT_EQ(files_.LinkUnseen(fd, "TIMELOG.BBS"), Linked::kNameTaken);
  EXPECT_EQ(ReadFileBytes("TIMELOG.BBS"), other);
  // The failed move left the hidden name in unseen_, so Close removes that file and spares the one
  // that took the name.
  ASSERT_EQ(files_.Close(fd), 0);
  EXPECT_EQ(Entries(), std::vector<std::string>{"TIMELOG.BBS"});
  {
    // The destructor closes the unlinked descriptors first, which deletes their files.
    windows::WindowsFileOps files;  // ended while it still held one
    ASSERT_GE(files.CreateUnseen("TIMELOG.BBS"), 0);
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"TIMELOG.BBS"});
}

TEST_F(WindowsFileOpsTest, LockRefusesTheNextCopyAndKeepsNobodyFromTheRecord) {
  WriteFileBytes("TIMELOG.BBS", kBytes);
  // Each object numbers its own handles, so `mine` and `theirs` may be equal and must go only to
  // the object that gave them. A LockFileEx lock belongs to the handle, so two handles in one
  // process conflict as two programs would.
  windows::WindowsFileOps other;  // another copy of the program
  const int mine = files_.OpenReadWrite("TIMELOG.BBS", Links::kRefuse);
  const int theirs = other.OpenReadWrite("TIMELOG.BBS", Links::kRefuse);
  ASSERT_GE(mine, 0);
  ASSERT_GE(theirs, 0);
  ASSERT_EQ(files_.Lock(mine), 0) << "error " << errno;
  // Returns at once instead of waiting, because Lock asks LockFileEx to fail immediately.
  EXPECT_EQ(other.Lock(theirs), -1);
  EXPECT_EQ(errno, ERROR_LOCK_VIOLATION);
  EXPECT_TRUE(other.LockBusy(errno));
  // A board's handle reads and writes the record while the lock is held.
  HANDLE board = CreateFileW(L"TIMELOG.BBS", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(board, INVALID_HANDLE_VALUE);
  char record[kRecordSize];
  DWORD n = 0;
  EXPECT_TRUE(ReadFile(board, record, sizeof record, &n, nullptr)) << "error " << GetLastError();
  EXPECT_EQ(n, static_cast<DWORD>(kRecordSize));
  EXPECT_TRUE(WriteFile(board, "Z", 1, &n, nullptr)) << "error " << GetLastError();
  CloseHandle(board);
  // Even the copy that was refused the lock can write: the lock covers one byte at offset 2^62,
  // far from the record at 0.
  EXPECT_EQ(other.WriteAt(theirs, "Y", 1, 0), 1);
  ASSERT_EQ(files_.Unlock(mine), 0);
  EXPECT_EQ(other.Lock(theirs), 0);
  EXPECT_EQ(other.Unlock(theirs), 0);
  files_.Close(mine);
  other.Close(theirs);
}

TEST_F(WindowsFileOpsTest, NamesInAnyCaseFindsTheNamesThatDifferOnlyInCase) {
  std::filesystem::create_directory("board");
  // The first name differs in case alone; "TIMELOG.BBSX" begins the same but is one character
  // longer, so a match on the prefix would wrongly take it.
  for (const char* name : {"board/timelog.bbs", "board/TIMELOG.BBSX", "board/other"}) WriteFileBytes(name, kBytes);
  // The answer has the case found on disk, not the case asked for, with the directory part put
  // back in front.
  EXPECT_EQ(files_.NamesInAnyCase("board/TIMELOG.BBS"), std::vector<std::string>{"board/timelog.bbs"});
  // The search does not go down into "board", the one entry here.
  EXPECT_TRUE(files_.NamesInAnyCase("TIMELOG.BBS").empty());
}

}  // namespace
}  // namespace usagelog

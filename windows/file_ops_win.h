// The file operations on Windows, through the Win32 file API. The
// descriptors are this class's own small numbers for the handles it holds;
// errno carries the system's error code (GetLastError: 2 file not found,
// 5 access denied, ...), which the "Runtime error" line shows as the PC did.
#ifndef BUSYPLOT_WINDOWS_FILE_OPS_WIN_H_
#define BUSYPLOT_WINDOWS_FILE_OPS_WIN_H_

#include <map>
#include <string>
#include <vector>

#include "usagelog/file_ops.h"

namespace windows {

class WindowsFileOps : public usagelog::FileOps {
 public:
  ~WindowsFileOps() override;

  bool IsSymbolicLink(const std::string& name) override;
  // Shares reading and writing, so that a board can read the log while the
  // program has it open. A directory fails with 5 (access denied), as its
  // open does on Windows; a link refused with 1921 (the name cannot be
  // resolved).
  int OpenReadWrite(const std::string& name, usagelog::Links links) override;
  // Shares reading and writing, so that a board may go on writing the log.
  // A directory or anything not on disk fails as in OpenReadWrite.
  int OpenReadOnly(const std::string& name) override;
  // A hidden temporary name in the name's directory (".TIMELOG.BBS." and 16
  // hexadecimal digits from the system's random source), given the name by
  // MoveFileExW without replacing.
  int CreateUnseen(const std::string& name) override;
  usagelog::Linked LinkUnseen(int fd, const std::string& name) override;
  ssize_t Read(int fd, void* buffer, size_t size) override;
  // A full disk stores what fits and reports the count, as a short write.
  ssize_t WriteAt(int fd, const void* buffer, size_t size, off_t offset) override;
  int Truncate(int fd, off_t size) override;
  int Sync(int fd) override;
  // LockFileEx on one byte far beyond any log's end: a Windows lock keeps
  // other handles from the bytes it covers, and the board must still read
  // and write the record.
  int Lock(int fd) override;
  // ERROR_LOCK_VIOLATION.
  bool LockBusy(int error) override;
  int Unlock(int fd) override;
  // NTFS keeps the directory in its journal: a directory that cannot be
  // opened for flushing (as a user may not) has nothing to flush, and its
  // descriptor holds no handle. Only want of handles fails.
  int OpenDirectoryOf(const std::string& name) override;
  int SyncDirectory(int fd) override;
  int Close(int fd) override;
  std::vector<std::string> NamesInAnyCase(const std::string& name) override;
  int Identify(int fd, usagelog::FileIdentity& identity) override;
  // False when the file has the read-only attribute.
  bool Writable(int fd) override;
  // FormatMessage's text of the Windows error code, as UTF-8 on one line.
  std::string ErrorText(int error) override;
  // ERROR_TOO_MANY_OPEN_FILES.
  bool NoHandleLeft(int error) override;

 private:
  // Opens an existing file on disk with `access` (GENERIC_READ, or with
  // GENERIC_WRITE too); a directory, a device or a pipe is refused.
  int OpenExisting(const std::string& name, usagelog::Links links, unsigned long access);
  int Hold(void* handle);
  void* HandleOf(int fd) const;
  std::vector<void*> handles_;  // by descriptor; null where free
  // The files made by CreateUnseen and not linked yet: their hidden names.
  std::map<int, std::string> unseen_;
};

}  // namespace windows

#endif  // BUSYPLOT_WINDOWS_FILE_OPS_WIN_H_

// The file operations on a POSIX file system, under the usage log.
#ifndef BUSYPLOT_POSIX_FILE_OPS_POSIX_H_
#define BUSYPLOT_POSIX_FILE_OPS_POSIX_H_

#include <map>
#include <string>
#include <vector>

#include "usagelog/file_ops.h"

namespace posix {

// The real operations on the file system.
class PosixFileOps : public usagelog::FileOps {
 public:
  // With `nameless_files` false, CreateUnseen always takes a hidden
  // temporary name, as it does where the file system refuses files with
  // no name.
  explicit PosixFileOps(bool nameless_files = true) : nameless_files_(nameless_files) {}
  ~PosixFileOps() override;

  bool IsSymbolicLink(const std::string& name) override;
  int OpenReadWrite(const std::string& name, usagelog::Links links) override;
  int OpenReadOnly(const std::string& name) override;
  // O_TMPFILE in the name's directory, linked by linkat; where the file
  // system refuses it, a hidden name (".TIMELOG.BBS." and 16 hexadecimal
  // digits from the system's random source), made with O_EXCL and
  // O_NOFOLLOW, linked by link and then removed, or renamed without
  // replacing where the file system has no links.
  int CreateUnseen(const std::string& name) override;
  usagelog::Linked LinkUnseen(int fd, const std::string& name) override;
  ssize_t Read(int fd, void* buffer, size_t size) override;
  ssize_t WriteAt(int fd, const void* buffer, size_t size, off_t offset) override;
  int Truncate(int fd, off_t size) override;
  int Sync(int fd) override;
  // An open file description lock (F_OFD_SETLK) on the whole file; a
  // process lock (F_SETLK) on systems without them.
  int Lock(int fd) override;
  // EAGAIN or EACCES.
  bool LockBusy(int error) override;
  int Unlock(int fd) override;
  int OpenDirectoryOf(const std::string& name) override;
  int SyncDirectory(int fd) override;
  int Close(int fd) override;
  std::vector<std::string> NamesInAnyCase(const std::string& name) override;
  int Identify(int fd, usagelog::FileIdentity& identity) override;
  bool Writable(int fd) override;
  std::string ErrorText(int error) override;
  // EMFILE or ENFILE.
  bool NoHandleLeft(int error) override;

 private:
  // F_OFD_SETLK, or F_SETLK where the system has no such locks.
  int LockCommand() const;

  bool nameless_files_;
  bool file_description_locks_ = true;
  // The files made by CreateUnseen and not linked yet, by descriptor: their
  // hidden name, or empty for a file with none.
  std::map<int, std::string> unseen_;
};

}  // namespace posix

#endif  // BUSYPLOT_POSIX_FILE_OPS_POSIX_H_

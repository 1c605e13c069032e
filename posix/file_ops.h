// The file operations on a POSIX file system, under the usage log.
#ifndef BUSYPLOT_POSIX_FILE_OPS_H_
#define BUSYPLOT_POSIX_FILE_OPS_H_

#include <string>

#include "usagelog/file_ops.h"

namespace posix {

// The real operations on the file system.
class PosixFileOps : public usagelog::FileOps {
 public:
  bool IsSymbolicLink(const std::string& name) override;
  int OpenReadWrite(const std::string& name, usagelog::Links links) override;
  int OpenReadOnly(const std::string& name) override;
  int CreateNew(const std::string& name) override;
  ssize_t Read(int fd, void* buffer, size_t size) override;
  ssize_t WriteAt(int fd, const void* buffer, size_t size, off_t offset) override;
  int Truncate(int fd, off_t size) override;
  int Sync(int fd) override;
  int SyncDirectoryOf(const std::string& name) override;
  int Close(int fd) override;
  int Remove(const std::string& name) override;
  int Identify(int fd, usagelog::FileIdentity& identity) override;
  bool Writable(int fd) override;
  std::string ErrorText(int error) override;
};

}  // namespace posix

#endif  // BUSYPLOT_POSIX_FILE_OPS_H_

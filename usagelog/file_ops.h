// The thin layer of file operations under the usage log, so that tests can
// make any one of them fail. Each returns the byte count or 0 on success,
// and -1 with errno set on failure.
#ifndef BUSYPLOT_USAGELOG_FILE_OPS_H_
#define BUSYPLOT_USAGELOG_FILE_OPS_H_

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace usagelog {

class FileOps {
 public:
  virtual ~FileOps() = default;
  // Opens an existing file for reading and writing; returns a descriptor.
  virtual int OpenReadWrite(const std::string& name) = 0;
  // Opens the file for reading and writing without cutting it; creates it only when it
  // is missing. Returns a descriptor.
  virtual int OpenForSave(const std::string& name) = 0;
  virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
  virtual ssize_t WriteAt(int fd, const void* buffer, size_t size, off_t offset) = 0;
  virtual int Truncate(int fd, off_t size) = 0;
  virtual int Sync(int fd) = 0;
  virtual int Close(int fd) = 0;
  // True when the permission bits let somebody write the file: the PC's
  // read-only attribute is a file that nobody may write, root included.
  virtual bool Writable(int fd) = 0;
};

// The real operations on the file system.
class PosixFileOps : public FileOps {
 public:
  int OpenReadWrite(const std::string& name) override;
  int OpenForSave(const std::string& name) override;
  ssize_t Read(int fd, void* buffer, size_t size) override;
  ssize_t WriteAt(int fd, const void* buffer, size_t size, off_t offset) override;
  int Truncate(int fd, off_t size) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  bool Writable(int fd) override;
};

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_FILE_OPS_H_

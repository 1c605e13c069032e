// The thin layer of file operations under the usage log, so that tests can
// make any one of them fail and each platform can supply its own. Each
// returns the byte count or 0 on success, and -1 with errno set on failure.
#ifndef BUSYPLOT_USAGELOG_FILE_OPS_H_
#define BUSYPLOT_USAGELOG_FILE_OPS_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace usagelog {

// What tells one file from another on the machine (on POSIX the device and
// the inode). Callers only compare two of them.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Whether an open goes through a symbolic link at the name.
enum class Links { kFollow, kRefuse };

class FileOps {
 public:
  virtual ~FileOps() = default;
  // True when the name itself is a symbolic link (dangling or not).
  virtual bool IsSymbolicLink(const std::string& name) = 0;
  // Opens an existing regular file for reading and writing without cutting
  // it. Anything else fails without being opened for use and without
  // blocking: a FIFO, a socket or a device with ENXIO, a directory with
  // EISDIR. With Links::kRefuse a symbolic link at the name fails with ELOOP.
  virtual int OpenReadWrite(const std::string& name, Links links) = 0;
  // Opens an existing regular file for reading only: no write permission
  // needed, nothing written. Follows a symbolic link. Anything else fails as
  // in OpenReadWrite, without being opened for use and without blocking.
  virtual int OpenReadOnly(const std::string& name) = 0;
  // Makes a new empty file for reading and writing, with ordinary
  // permissions; fails with EEXIST when anything is at the name, a symbolic
  // link included (never followed).
  virtual int CreateNew(const std::string& name) = 0;
  virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
  virtual ssize_t WriteAt(int fd, const void* buffer, size_t size, off_t offset) = 0;
  virtual int Truncate(int fd, off_t size) = 0;
  virtual int Sync(int fd) = 0;
  // Flushes the directory that holds the name to disk, so that a file just
  // made there is found after a crash.
  virtual int SyncDirectoryOf(const std::string& name) = 0;
  // A close that the system interrupted after releasing the descriptor
  // (EINTR on Linux) succeeds.
  virtual int Close(int fd) = 0;
  // Removes the name from its directory.
  virtual int Remove(const std::string& name) = 0;
  virtual int Identify(int fd, FileIdentity& identity) = 0;
  // True when the permission bits let somebody write the file: the PC's
  // read-only attribute is a file that nobody may write, root included.
  virtual bool Writable(int fd) = 0;
  // One line of text for an error these operations left in errno, as the
  // system words it (ENXIO, their error for a file that is not a regular
  // one, says just that).
  virtual std::string ErrorText(int error) = 0;
};

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_FILE_OPS_H_

// The thin layer of file operations under the usage log, so that tests can
// make any one of them fail and each platform can supply its own. Each
// returns the byte count or 0 on success, and -1 with errno set on failure.
#ifndef BUSYPLOT_USAGELOG_FILE_OPS_H_
#define BUSYPLOT_USAGELOG_FILE_OPS_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// What LinkUnseen did.
enum class Linked { kDone, kNameTaken, kFailed };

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
  // permissions, in the directory that holds `name`, where nobody finds it
  // under that name: a file with no name at all where the file system has
  // them, else one under a hidden temporary name. LinkUnseen gives it the
  // name; closed before that, it is gone.
  virtual int CreateUnseen(const std::string& name) = 0;
  // Gives a file made by CreateUnseen the name `name`, in one step, never
  // over anything that has the name meanwhile: kNameTaken then, with the
  // file still open and unseen. kFailed leaves the error in errno.
  virtual Linked LinkUnseen(int fd, const std::string& name) = 0;
  virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
  // Writes all of `size` bytes at `offset`, or returns how many it stored
  // before it stopped, with errno the error that stopped it, or 0 where
  // the system stored less without an error. A write beyond the file-size
  // limit fails with its error (EFBIG) and never ends the program.
  virtual ssize_t WriteAt(int fd, const void* buffer, size_t size, off_t offset) = 0;
  virtual int Truncate(int fd, off_t size) = 0;
  virtual int Sync(int fd) = 0;
  // Opens the directory that holds `name`, for SyncDirectory. A save opens
  // it before it names a new log, so that nothing after the name is given
  // needs a descriptor of its own.
  virtual int OpenDirectoryOf(const std::string& name) = 0;
  // Flushes a directory opened by OpenDirectoryOf to disk, so that a file
  // just named there is found after a crash.
  virtual int SyncDirectory(int fd) = 0;
  // Takes the advisory lock of the open file that other copies of this
  // program take before they save it, at once: while another process holds
  // it the call fails with the error LockBusy tells; any other error says
  // the file system has no locks. Nothing else is kept from the file:
  // reads and writes go on as before.
  virtual int Lock(int fd) = 0;
  // True for the error of a lock that another process holds.
  virtual bool LockBusy(int error) = 0;
  // Gives the lock back; a close gives it back too.
  virtual int Unlock(int fd) = 0;
  // A close that the system interrupted after releasing the descriptor
  // (EINTR on Linux) succeeds. A file made by CreateUnseen and not linked
  // is removed.
  virtual int Close(int fd) = 0;
  // The names in the directory that holds `name` that differ from its last
  // part only in the case of ASCII letters, that part itself included
  // where it is there; each with the directory part of `name` in front.
  virtual std::vector<std::string> NamesInAnyCase(const std::string& name) = 0;
  virtual int Identify(int fd, FileIdentity& identity) = 0;
  // True when the permission bits let somebody write the file: the PC's
  // read-only attribute is a file that nobody may write, root included.
  virtual bool Writable(int fd) = 0;
  // One line of text for an error these operations left in errno, as the
  // system words it (ENXIO, their error for a file that is not a regular
  // one, says just that).
  virtual std::string ErrorText(int error) = 0;
  // True for an error that says no descriptor (or handle) was left for the
  // open, in the process or in the system.
  virtual bool NoHandleLeft(int error) = 0;
};

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_FILE_OPS_H_

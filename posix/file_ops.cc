// The file operations on the real file system, retried on EINTR.
#include "posix/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace posix {

using usagelog::FileIdentity;
using usagelog::Links;
namespace {

// The error of a file that is not a regular one.
int NotRegularError(mode_t mode) { return S_ISDIR(mode) ? EISDIR : ENXIO; }

// Opens a regular file, `access` O_RDWR or O_RDONLY, never waiting and never
// acting on anything else that has the name.
int OpenRegular(const std::string& name, Links links, int access) {
  // Looked at before the open: opening a device may act on it, opening a
  // FIFO may wait for a writer.
  struct stat st;
  const int looked = links == Links::kRefuse ? ::lstat(name.c_str(), &st) : ::stat(name.c_str(), &st);
  if (looked != 0) return -1;
  if (S_ISLNK(st.st_mode)) {
    errno = ELOOP;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    errno = NotRegularError(st.st_mode);
    return -1;
  }
  // Whatever has taken the name since is opened without waiting, never
  // through a link that may not be followed, and looked at again.
  int flags = access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (links == Links::kRefuse) flags |= O_NOFOLLOW;
  int fd;
  do fd = ::open(name.c_str(), flags);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int error = 0;
  if (::fstat(fd, &st) != 0) error = errno;
  else if (!S_ISREG(st.st_mode)) error = NotRegularError(st.st_mode);
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

bool PosixFileOps::IsSymbolicLink(const std::string& name) {
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int PosixFileOps::OpenReadWrite(const std::string& name, Links links) {
  return OpenRegular(name, links, O_RDWR);
}

int PosixFileOps::OpenReadOnly(const std::string& name) {
  return OpenRegular(name, Links::kFollow, O_RDONLY);
}

int PosixFileOps::CreateNew(const std::string& name) {
  int fd;
  do fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t PosixFileOps::Read(int fd, void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

ssize_t PosixFileOps::WriteAt(int fd, const void* buffer, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd, static_cast<const char*>(buffer) + done, size - done,
                         offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

int PosixFileOps::Truncate(int fd, off_t size) {
  int r;
  do r = ::ftruncate(fd, size);
  while (r < 0 && errno == EINTR);
  return r;
}

int PosixFileOps::Sync(int fd) {
  int r;
  do r = ::fsync(fd);
  while (r < 0 && errno == EINTR);
  return r;
}

int PosixFileOps::SyncDirectoryOf(const std::string& name) {
  const std::string::size_type slash = name.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  int fd;
  do fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int r;
  do r = ::fsync(fd);
  while (r < 0 && errno == EINTR);
  // A file system that cannot flush a directory has nothing to flush.
  if (r != 0 && errno == EINVAL) r = 0;
  const int error = errno;
  ::close(fd);
  errno = error;
  return r;
}

int PosixFileOps::Close(int fd) {
  // Linux releases the descriptor before it reports EINTR, and the data
  // were flushed before: nothing is lost.
  const int r = ::close(fd);
  if (r != 0 && errno == EINTR) return 0;
  return r;
}

int PosixFileOps::Remove(const std::string& name) { return ::unlink(name.c_str()); }

int PosixFileOps::Identify(int fd, FileIdentity& identity) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return -1;
  identity.volume = static_cast<uint64_t>(st.st_dev);
  identity.file = static_cast<uint64_t>(st.st_ino);
  return 0;
}

bool PosixFileOps::Writable(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

std::string PosixFileOps::ErrorText(int error) {
  if (error == ENXIO) return "not a regular file";
  return std::strerror(error);
}

}  // namespace posix

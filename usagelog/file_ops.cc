// The file operations on the real file system, retried on EINTR.
#include "usagelog/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace usagelog {

// Without O_CREAT a missing name fails with ENOENT, and O_NOCTTY keeps a terminal device at that
// name from becoming the controlling terminal.
int PosixFileOps::OpenReadWrite(const std::string& name) {
  int fd;
  do fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int PosixFileOps::OpenForSave(const std::string& name) {
  int fd;
  do fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  // Only a missing file is made; any other error, such as EACCES, goes back to the caller.
  if (fd < 0 && errno == ENOENT) {
    // Gone since start-up: made anew, with ordinary permissions.
    do fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    while (fd < 0 && errno == EINTR);
  }
  return fd;
}

// Loops over partial reads, so a count below `size` means the end of the file: 71 bytes may arrive
// as 40 and then 31.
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
    // After a partial write the count is returned and errno still names the error, which
    // WriteFailed reads.
    if (n < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    // Without this a write that stores nothing would loop forever.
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

// Not repeated on EINTR: Linux has released the descriptor by then, and its number may already
// belong to another file.
int PosixFileOps::Close(int fd) { return ::close(fd); }

bool PosixFileOps::Writable(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  // Mode 0444 gives false, 0644 true.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace usagelog

// The file operations on the real file system, retried on EINTR.
#include "posix/file_ops_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "posix/signals.h"

namespace posix {

using usagelog::FileIdentity;
using usagelog::Links;
namespace {

// The directory part of a name ("." for none), and the rest.
std::string DirectoryOf(const std::string& name) {
  const std::string::size_type slash = name.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

std::string LastPartOf(const std::string& name) {
  const std::string::size_type slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool EqualInAnyCase(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// 64 bits from the system's random source: getrandom, or /dev/urandom
// where the kernel has no such call. False, with errno set, when neither
// gives them.
bool RandomBits(uint64_t& bits) {
  ssize_t n;
  do n = ::getrandom(&bits, sizeof bits, 0);
  while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof bits)) return true;
  if (n >= 0 || errno != ENOSYS) {
    if (n >= 0) errno = EIO;
    return false;
  }
  int fd;
  do fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < sizeof bits) {
    n = ::read(fd, reinterpret_cast<char*>(&bits) + done, sizeof bits - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const int error = done == sizeof bits ? 0 : (n < 0 ? errno : EIO);
  ::close(fd);
  errno = error;
  return error == 0;
}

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

PosixFileOps::~PosixFileOps() {
  while (!unseen_.empty()) Close(unseen_.begin()->first);
}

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

int PosixFileOps::CreateUnseen(const std::string& name) {
  const std::string directory = DirectoryOf(name);
  int fd;
#ifdef O_TMPFILE
  // linkat reaches a file with no name through /proc (AT_EMPTY_PATH needs
  // a capability): without /proc it takes a hidden name.
  if (nameless_files_ && ::access("/proc/self/fd", X_OK) == 0) {
    do fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      unseen_[fd] = std::string();
      return fd;
    }
    // A file system (or a kernel) without files with no name.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  }
#endif
  const std::string last = LastPartOf(name);
  const std::string prefix = name.substr(0, name.size() - last.size()) + "." + last + ".";
  for (int tries = 0; tries < 100; ++tries) {
    // A name nobody can foresee: whoever may write the directory cannot
    // take all of them first.
    uint64_t number;
    if (!RandomBits(number)) return -1;
    char digits[24];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(number));
    const std::string hidden = prefix + digits;
    do fd = ::open(hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      unseen_[fd] = hidden;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

usagelog::Linked PosixFileOps::LinkUnseen(int fd, const std::string& name) {
  using usagelog::Linked;
  const auto unseen = unseen_.find(fd);
  if (unseen == unseen_.end()) {
    errno = EBADF;
    return Linked::kFailed;
  }
  const std::string& hidden = unseen->second;
  int r;
  bool hidden_gone = false;
  if (hidden.empty()) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    do r = ::linkat(AT_FDCWD, path, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    while (r != 0 && errno == EINTR);
  } else {
    do r = ::link(hidden.c_str(), name.c_str());
    while (r != 0 && errno == EINTR);
#ifdef RENAME_NOREPLACE
    // A file system without links (FAT) may still rename without replacing.
    if (r != 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) {
      const int link_error = errno;
      r = ::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE);
      if (r == 0) hidden_gone = true;
      else if (errno == EINVAL || errno == ENOSYS) errno = link_error;
    }
#endif
  }
  if (r != 0) return errno == EEXIST ? Linked::kNameTaken : Linked::kFailed;
  // The log has its name; a hidden name left beside it (its removal failed)
  // is only a second name of the same file.
  if (!hidden.empty() && !hidden_gone) ::unlink(hidden.c_str());
  unseen_.erase(unseen);
  return Linked::kDone;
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
  // Past the file-size limit a write then fails with EFBIG, after what fit.
  FileSizeSignalIgnored ignored;
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd, static_cast<const char*>(buffer) + done, size - done,
                         offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    if (n == 0) {
      errno = 0;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

int PosixFileOps::Truncate(int fd, off_t size) {
  FileSizeSignalIgnored ignored;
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

// Open-file-description locks where the system has them: they belong to this
// opening of the log, not to the process, so no other descriptor's close
// drops them.
int PosixFileOps::LockCommand() const {
#ifdef F_OFD_SETLK
  return file_description_locks_ ? F_OFD_SETLK : F_SETLK;
#else
  return F_SETLK;
#endif
}

int PosixFileOps::Lock(int fd) {
  for (;;) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const int command = LockCommand();
    if (::fcntl(fd, command, &lock) == 0) return 0;
    if (errno == EINVAL && command != F_SETLK) {  // a kernel without them
      file_description_locks_ = false;
      continue;
    }
    if (errno != EINTR) return -1;
  }
}

bool PosixFileOps::LockBusy(int error) { return error == EAGAIN || error == EACCES; }

int PosixFileOps::Unlock(int fd) {
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, LockCommand(), &lock);
}

int PosixFileOps::OpenDirectoryOf(const std::string& name) {
  int fd;
  do fd = ::open(DirectoryOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int PosixFileOps::SyncDirectory(int fd) {
  int r;
  do r = ::fsync(fd);
  while (r < 0 && errno == EINTR);
  // A file system that cannot flush a directory has nothing to flush.
  if (r != 0 && errno == EINVAL) r = 0;
  return r;
}

int PosixFileOps::Close(int fd) {
  std::string hidden;
  if (const auto unseen = unseen_.find(fd); unseen != unseen_.end()) {
    hidden = unseen->second;
    unseen_.erase(unseen);
  }
  // Linux releases the descriptor before it reports EINTR, and the data
  // were flushed before: nothing is lost.
  int r = ::close(fd);
  if (r != 0 && errno == EINTR) r = 0;
  if (!hidden.empty()) {
    const int error = errno;
    ::unlink(hidden.c_str());
    errno = error;
  }
  return r;
}

std::vector<std::string> PosixFileOps::NamesInAnyCase(const std::string& name) {
  std::vector<std::string> names;
  const std::string last = LastPartOf(name);
  DIR* directory = ::opendir(DirectoryOf(name).c_str());
  if (!directory) return names;
  const std::string prefix = name.substr(0, name.size() - last.size());
  while (const dirent* entry = ::readdir(directory))
    if (EqualInAnyCase(entry->d_name, last)) names.push_back(prefix + entry->d_name);
  ::closedir(directory);
  std::sort(names.begin(), names.end());
  return names;
}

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

bool PosixFileOps::NoHandleLeft(int error) { return error == EMFILE || error == ENFILE; }

std::string PosixFileOps::ErrorText(int error) {
  if (error == ENXIO) return "not a regular file";
  return std::strerror(error);
}

}  // namespace posix

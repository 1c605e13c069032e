// inotify on the log's directories, or a look at its size and times every
// 2 seconds where that cannot serve.
#include "posix/log_watch_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace posix {
namespace {

// What the log's name can meet: written (each write, and its close), its
// attributes, a file made, moved in or out, or deleted under it; the
// directory itself deleted or moved. Not its opening or reading, which our
// own reads of it do.
constexpr uint32_t kEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE |
                             IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

long long Nanoseconds(const timespec& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; }

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// statfs magic numbers (linux/magic.h and the file systems' own).
constexpr unsigned long kNoChangeFileSystems[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x65735546,  // FUSE
    0x01021997,  // 9p (v9fs)
    0x5346414F,  // AFS
    0x00C36400,  // Ceph
    0x564C,      // NCP
    0x47504653,  // GPFS
    0x0BD00BD0,  // Lustre
};

}  // namespace

bool ReportsNoChanges(const std::string& directory) {
  struct statfs fs{};
  if (statfs(directory.c_str(), &fs) != 0) return false;
  const unsigned long type = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
  for (unsigned long t : kNoChangeFileSystems)
    if (type == t) return true;
  return false;
}

LogWatch::LogWatch(const std::string& name) : name_(name) { Start(false); }

LogWatch::LogWatch(const std::string& name, bool force_checks, int check_every_ms)
    : name_(name), check_every_ms_(check_every_ms) {
  Start(force_checks);
}

LogWatch::~LogWatch() {
  if (fd_ >= 0) close(fd_);
}

void LogWatch::Start(bool force_checks) {
  stamp_ = StampNow();
  next_check_ms_ = NowMs() + check_every_ms_;
  if (force_checks) return;
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  bool watched = AddPlace(DirectoryOf(name_), LastPart(name_));
  // Through a link, the file it leads to is written where it lies.
  char target[PATH_MAX];
  struct stat link{};
  if (watched && lstat(name_.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
      realpath(name_.c_str(), target) != nullptr)
    watched = AddPlace(DirectoryOf(target), LastPart(target));
  if (!watched) {
    close(fd_);
    fd_ = -1;
  }
}

bool LogWatch::AddPlace(const std::string& directory, const std::string& name) {
  if (ReportsNoChanges(directory)) return false;
  const int watch = inotify_add_watch(fd_, directory.c_str(), kEvents | IN_ONLYDIR);
  if (watch < 0) return false;
  places_.push_back({directory, name, watch});
  return true;
}

int LogWatch::CheckDueMs() const {
  if (fd_ >= 0) return -1;
  const long long left = next_check_ms_ - NowMs();
  return left <= 0 ? 0 : static_cast<int>(left > check_every_ms_ ? check_every_ms_ : left);
}

bool LogWatch::Take() { return fd_ >= 0 ? TakeEvents() : Check(); }

// What one event says: the log's name changed, or the watch is lost.
void LogWatch::TakeEvent(const inotify_event& event, bool& changed, bool& lost_watch) const {
  constexpr uint32_t kWholeWatch = IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;
  if (event.mask & kWholeWatch) {
    // Events lost, or a directory gone: look at the log anyway. One moved
    // away or gone is watched no more (inotify says IN_IGNORED).
    changed = true;
    if (event.mask & (IN_IGNORED | IN_MOVE_SELF)) lost_watch = true;
    return;
  }
  if (event.len == 0) return;
  for (const Place& place : places_)
    if (place.watch == event.wd && strcasecmp(event.name, place.name.c_str()) == 0) changed = true;
}

bool LogWatch::TakeEvents() {
  alignas(inotify_event) char buffer[4096];
  bool changed = false, lost_watch = false;
  for (;;) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      TakeEvent(*event, changed, lost_watch);
    }
  }
  // From here on the log is checked by time.
  if (lost_watch) {
    close(fd_);
    fd_ = -1;
    places_.clear();
    stamp_ = StampNow();
    next_check_ms_ = NowMs() + check_every_ms_;
  }
  return changed;
}

bool LogWatch::Check() {
  if (NowMs() < next_check_ms_) return false;
  next_check_ms_ = NowMs() + check_every_ms_;
  const Stamp now = StampNow();
  if (now == stamp_) return false;
  stamp_ = now;
  return true;
}

LogWatch::Stamp LogWatch::StampNow() const {
  Stamp stamp;
  struct stat st{};
  if (stat(name_.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified_ns = Nanoseconds(st.st_mtim);
  stamp.changed_ns = Nanoseconds(st.st_ctim);
  return stamp;
}

}  // namespace posix

// The watch on TIMELOG.BBS for a run that follows it: inotify on the
// directory that holds the log's name (and, through a symbolic link, on the
// one that holds the file it leads to), so that writes in place, a file
// renamed over it and one deleted and made anew are all seen, with no timer.
// Where no notification can come (a network or FUSE file system, whose
// changes made elsewhere inotify never hears of, or a watch the system
// refuses) the log's size and times are looked at every 2 seconds instead.
#ifndef BUSYPLOT_POSIX_LOG_WATCH_POSIX_H_
#define BUSYPLOT_POSIX_LOG_WATCH_POSIX_H_

#include <sys/inotify.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace posix {

// How often the log is looked at where no notification comes.
constexpr int kCheckEveryMs = 2000;

class LogWatch {
 public:
  // Watches `name` in the current directory. Never fails: what cannot be
  // watched is checked by time.
  explicit LogWatch(const std::string& name);
  // With `force_checks`, checked by time wherever it is, every
  // `check_every_ms`: for tests.
  LogWatch(const std::string& name, bool force_checks, int check_every_ms = kCheckEveryMs);
  ~LogWatch();
  LogWatch(const LogWatch&) = delete;
  LogWatch& operator=(const LogWatch&) = delete;

  // The descriptor to wait on for reading, or -1 when checked by time.
  int fd() const { return fd_; }
  // Milliseconds until the next check by time is due (0: now), or -1 when
  // notifications come.
  int CheckDueMs() const;
  // Takes what the descriptor holds, or makes the check that is due: true
  // when the log may have changed.
  bool Take();
  bool checks_by_time() const { return fd_ < 0; }

 private:
  struct Place {
    std::string directory;
    std::string name;  // compared without regard to the case of ASCII letters
    int watch = -1;
  };
  // What the name holds now, as the check by time compares it.
  struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified_ns = 0;
    long long changed_ns = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  void Start(bool force_checks);
  bool AddPlace(const std::string& directory, const std::string& name);
  bool TakeEvents();
  void TakeEvent(const inotify_event& event, bool& changed, bool& lost_watch) const;
  bool Check();
  Stamp StampNow() const;

  std::string name_;
  int check_every_ms_ = kCheckEveryMs;
  int fd_ = -1;
  std::vector<Place> places_;
  Stamp stamp_;
  long long next_check_ms_ = 0;
};

// True for a file system whose changes made elsewhere inotify does not
// hear of: NFS, SMB and CIFS, FUSE, 9p, AFS, Ceph and the like.
bool ReportsNoChanges(const std::string& directory);

}  // namespace posix

#endif  // BUSYPLOT_POSIX_LOG_WATCH_POSIX_H_

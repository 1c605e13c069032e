// The watch on TIMELOG.BBS for a run that follows it on Windows: the change
// notification of the directory that holds the log (names made, removed or
// renamed, sizes, write times), so that writes in place, a file renamed over
// it and one deleted and made anew are all seen, with no timer. Where the
// notification cannot be had, the log's size and write time are looked at
// every 2 seconds instead.
#ifndef BUSYPLOT_WINDOWS_LOG_WATCH_WIN_H_
#define BUSYPLOT_WINDOWS_LOG_WATCH_WIN_H_

#include <cstdint>
#include <string>

namespace windows {

// How often the log is looked at where no notification comes.
constexpr int kCheckEveryMs = 2000;

class LogWatch {
 public:
  // Watches `name` (UTF-8) in the current directory. Never fails: what
  // cannot be watched is checked by time.
  explicit LogWatch(const std::string& name);
  // With `force_checks`, checked by time whatever the directory: for tests.
  LogWatch(const std::string& name, bool force_checks, int check_every_ms = kCheckEveryMs);
  ~LogWatch();
  LogWatch(const LogWatch&) = delete;
  LogWatch& operator=(const LogWatch&) = delete;

  // The handle to wait on (a HANDLE), or null when checked by time.
  void* handle() const { return handle_; }
  // Milliseconds until the next check by time is due (0: now), or -1 when
  // notifications come.
  int CheckDueMs() const;
  // After the handle was signalled, or when the check is due: true when the
  // log may have changed. The notification is asked for again.
  bool Take();
  bool checks_by_time() const { return handle_ == nullptr; }

 private:
  struct Stamp {
    bool exists = false;
    uint64_t size = 0;
    uint64_t written = 0;
    uint64_t created = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  void Start(bool force_checks);
  Stamp StampNow() const;

  std::wstring name_;
  int check_every_ms_ = kCheckEveryMs;
  void* handle_ = nullptr;
  Stamp stamp_;
  uint64_t next_check_ms_ = 0;
};

}  // namespace windows

#endif  // BUSYPLOT_WINDOWS_LOG_WATCH_WIN_H_

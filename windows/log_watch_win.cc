// FindFirstChangeNotificationW on the log's directory, or a look at its size
// and write time every 2 seconds where that cannot serve.
#include "windows/log_watch_win.h"

#include <windows.h>

namespace windows {
namespace {

// Names made, removed and renamed; sizes and write times: every way a board
// writes. Not the last access, which our own reads of the log change.
constexpr DWORD kChanges =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::wstring DirectoryOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

uint64_t Join(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

}  // namespace

LogWatch::LogWatch(const std::string& name) : name_(Wide(name)) { Start(false); }

LogWatch::LogWatch(const std::string& name, bool force_checks, int check_every_ms)
    : name_(Wide(name)), check_every_ms_(check_every_ms) {
  Start(force_checks);
}

LogWatch::~LogWatch() {
  if (handle_ != nullptr) FindCloseChangeNotification(handle_);
}

void LogWatch::Start(bool force_checks) {
  stamp_ = StampNow();
  next_check_ms_ = GetTickCount64() + static_cast<uint64_t>(check_every_ms_);
  if (force_checks) return;
  HANDLE h = FindFirstChangeNotificationW(DirectoryOf(name_).c_str(), FALSE, kChanges);
  if (h != INVALID_HANDLE_VALUE) handle_ = h;
}

int LogWatch::CheckDueMs() const {
  if (handle_ != nullptr) return -1;
  const uint64_t now = GetTickCount64();
  if (now >= next_check_ms_) return 0;
  const uint64_t left = next_check_ms_ - now;
  return static_cast<int>(left > static_cast<uint64_t>(check_every_ms_) ? check_every_ms_ : left);
}

bool LogWatch::Take() {
  if (handle_ != nullptr) {
    if (WaitForSingleObject(handle_, 0) != WAIT_OBJECT_0) return false;
    // The directory changed: the log, or another of its files; the run's
    // reads of the log tell which. A notification that cannot be asked for
    // again leaves the checks by time.
    if (!FindNextChangeNotification(handle_)) {
      FindCloseChangeNotification(handle_);
      handle_ = nullptr;
      stamp_ = StampNow();
      next_check_ms_ = GetTickCount64() + static_cast<uint64_t>(check_every_ms_);
    }
    return true;
  }
  if (GetTickCount64() < next_check_ms_) return false;
  next_check_ms_ = GetTickCount64() + static_cast<uint64_t>(check_every_ms_);
  const Stamp now = StampNow();
  if (now == stamp_) return false;
  stamp_ = now;
  return true;
}

LogWatch::Stamp LogWatch::StampNow() const {
  Stamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(name_.c_str(), GetFileExInfoStandard, &data)) return stamp;
  stamp.exists = true;
  stamp.size = Join(data.nFileSizeHigh, data.nFileSizeLow);
  stamp.written = Join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
  stamp.created = Join(data.ftCreationTime.dwHighDateTime, data.ftCreationTime.dwLowDateTime);
  return stamp;
}

}  // namespace windows

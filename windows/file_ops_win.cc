// The Win32 file operations. Every failure leaves GetLastError's code in
// errno.
#include "windows/file_ops_win.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace windows {

using usagelog::FileIdentity;
using usagelog::Links;
namespace {

// The name as Windows takes it; names are UTF-8 in the program.
std::wstring Wide(const std::string& name) {
  if (name.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), n);
  return wide;
}

// UTF-16 back to UTF-8.
std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

std::string::size_type LastPartAt(const std::string& name) {
  const std::string::size_type slash = name.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

bool EqualInAnyCase(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// The byte the lock covers: no log reaches it, so the lock keeps nobody
// from the record.
constexpr DWORD kLockOffsetHigh = 0x40000000;

// What a directory descriptor holds where the directory could not be
// opened for flushing: no handle of the system's.
void* const kNothingToFlush = INVALID_HANDLE_VALUE;

int Fail() {
  errno = static_cast<int>(GetLastError());
  return -1;
}

int FailWith(DWORD error) {
  SetLastError(error);
  return Fail();
}

}  // namespace

WindowsFileOps::~WindowsFileOps() {
  while (!unseen_.empty()) Close(unseen_.begin()->first);
  for (void* h : handles_)
    if (h && h != kNothingToFlush) CloseHandle(h);
}

int WindowsFileOps::Hold(void* handle) {
  auto free_slot = std::find(handles_.begin(), handles_.end(), nullptr);
  if (free_slot != handles_.end()) {
    *free_slot = handle;
    return static_cast<int>(free_slot - handles_.begin());
  }
  handles_.push_back(handle);
  return static_cast<int>(handles_.size() - 1);
}

void* WindowsFileOps::HandleOf(int fd) const {
  if (fd < 0 || static_cast<size_t>(fd) >= handles_.size()) return nullptr;
  return handles_[static_cast<size_t>(fd)];
}

bool WindowsFileOps::IsSymbolicLink(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(Wide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

int WindowsFileOps::OpenExisting(const std::string& name, Links links, unsigned long access) {
  const std::wstring wide = Wide(name);
  // Looked at before the open, which a directory or a refused link must
  // not get as far as.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail();
  if (links == Links::kRefuse && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return FailWith(ERROR_CANT_RESOLVE_FILENAME);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FailWith(ERROR_ACCESS_DENIED);
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (links == Links::kRefuse) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE h = CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Fail();
  // Whatever has taken the name since is looked at again: only a file on
  // disk is a log (not a device, a pipe or a directory).
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    return FailWith(ERROR_ACCESS_DENIED);
  }
  return Hold(h);
}

int WindowsFileOps::OpenReadWrite(const std::string& name, Links links) {
  return OpenExisting(name, links, GENERIC_READ | GENERIC_WRITE);
}

int WindowsFileOps::OpenReadOnly(const std::string& name) {
  return OpenExisting(name, Links::kFollow, GENERIC_READ);
}

int WindowsFileOps::CreateUnseen(const std::string& name) {
  const std::string prefix = name.substr(0, LastPartAt(name)) + "." + name.substr(LastPartAt(name)) + ".";
  for (int tries = 0; tries < 100; ++tries) {
    // A name nobody can foresee, from the system's random source (rand_s
    // is RtlGenRandom's): whoever may write the directory cannot take all
    // of them first.
    unsigned int high = 0, low = 0;
    if (rand_s(&high) != 0 || rand_s(&low) != 0) return FailWith(ERROR_GEN_FAILURE);
    char digits[24];
    std::snprintf(digits, sizeof digits, "%08x%08x", high, low);
    const std::string hidden = prefix + digits;
    // Shared for deleting, so that MoveFileExW can rename it while it is
    // open here; without the right to delete it, which would keep a board
    // from opening the log (its opens do not share deleting). CREATE_NEW
    // takes no name that exists, and a link at it is not followed.
    HANDLE h = CreateFileW(Wide(hidden).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      const int fd = Hold(h);
      unseen_[fd] = hidden;
      return fd;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return Fail();
  }
  return Fail();
}

usagelog::Linked WindowsFileOps::LinkUnseen(int fd, const std::string& name) {
  using usagelog::Linked;
  const auto unseen = unseen_.find(fd);
  if (unseen == unseen_.end() || !HandleOf(fd)) {
    FailWith(ERROR_INVALID_HANDLE);
    return Linked::kFailed;
  }
  if (!MoveFileExW(Wide(unseen->second).c_str(), Wide(name).c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    FailWith(error);
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Linked::kNameTaken : Linked::kFailed;
  }
  unseen_.erase(unseen);
  return Linked::kDone;
}

ssize_t WindowsFileOps::Read(int fd, void* buffer, size_t size) {
  HANDLE h = HandleOf(fd);
  if (!h) return FailWith(ERROR_INVALID_HANDLE);
  size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 20));
    if (!ReadFile(h, static_cast<char*>(buffer) + done, want, &n, nullptr)) return Fail();
    if (n == 0) break;
    done += n;
  }
  return static_cast<ssize_t>(done);
}

ssize_t WindowsFileOps::WriteAt(int fd, const void* buffer, size_t size, off_t offset) {
  HANDLE h = HandleOf(fd);
  if (!h) return FailWith(ERROR_INVALID_HANDLE);
  size_t done = 0;
  while (done < size) {
    const unsigned long long at = static_cast<unsigned long long>(offset) + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 20));
    if (!WriteFile(h, static_cast<const char*>(buffer) + done, want, &n, &where)) {
      const DWORD error = GetLastError();
      // A full disk is a short count, as on the PC; any other error that
      // stops the record part way is told with the count.
      if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
        errno = 0;
        return static_cast<ssize_t>(done + n);
      }
      if (done + n > 0) {
        errno = static_cast<int>(error);
        return static_cast<ssize_t>(done + n);
      }
      return FailWith(error);
    }
    if (n == 0) break;
    done += n;
  }
  return static_cast<ssize_t>(done);
}

int WindowsFileOps::Truncate(int fd, off_t size) {
  HANDLE h = HandleOf(fd);
  if (!h) return FailWith(ERROR_INVALID_HANDLE);
  LARGE_INTEGER at;
  at.QuadPart = size;
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) return Fail();
  return 0;
}

int WindowsFileOps::Sync(int fd) {
  HANDLE h = HandleOf(fd);
  if (!h) return FailWith(ERROR_INVALID_HANDLE);
  return FlushFileBuffers(h) ? 0 : Fail();
}

int WindowsFileOps::Lock(int fd) {
  HANDLE h = HandleOf(fd);
  if (!h) return FailWith(ERROR_INVALID_HANDLE);
  OVERLAPPED where{};
  where.OffsetHigh = kLockOffsetHigh;
  if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) return 0;
  const DWORD error = GetLastError();
  return FailWith(error == ERROR_IO_PENDING ? ERROR_LOCK_VIOLATION : error);
}

bool WindowsFileOps::LockBusy(int error) { return error == ERROR_LOCK_VIOLATION; }

int WindowsFileOps::Unlock(int fd) {
  HANDLE h = HandleOf(fd);
  if (!h) return FailWith(ERROR_INVALID_HANDLE);
  OVERLAPPED where{};
  where.OffsetHigh = kLockOffsetHigh;
  return UnlockFileEx(h, 0, 1, 0, &where) ? 0 : Fail();
}

int WindowsFileOps::OpenDirectoryOf(const std::string& name) {
  const std::string::size_type slash = name.find_last_of("/\\");
  const std::string directory = slash == std::string::npos ? "." : name.substr(0, std::max<size_t>(slash, 1));
  HANDLE h = CreateFileW(Wide(directory).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) return Hold(h);
  if (NoHandleLeft(static_cast<int>(GetLastError()))) return Fail();
  // A directory a user may not open for flushing: NTFS keeps it in its
  // journal, and there is nothing to flush.
  return Hold(kNothingToFlush);
}

int WindowsFileOps::SyncDirectory(int fd) {
  HANDLE h = HandleOf(fd);
  if (!h) return FailWith(ERROR_INVALID_HANDLE);
  if (h == kNothingToFlush || FlushFileBuffers(h)) return 0;
  const DWORD error = GetLastError();
  // A file system that cannot flush a directory has nothing to flush.
  if (error == ERROR_INVALID_FUNCTION || error == ERROR_ACCESS_DENIED) return 0;
  return FailWith(error);
}

int WindowsFileOps::Close(int fd) {
  HANDLE h = HandleOf(fd);
  if (!h) return FailWith(ERROR_INVALID_HANDLE);
  handles_[static_cast<size_t>(fd)] = nullptr;
  const int r = h == kNothingToFlush || CloseHandle(h) ? 0 : Fail();
  if (const auto unseen = unseen_.find(fd); unseen != unseen_.end()) {
    const int error = errno;
    DeleteFileW(Wide(unseen->second).c_str());
    unseen_.erase(unseen);
    errno = error;
  }
  return r;
}

std::vector<std::string> WindowsFileOps::NamesInAnyCase(const std::string& name) {
  std::vector<std::string> names;
  const std::string directory = name.substr(0, LastPartAt(name));
  const std::string last = name.substr(LastPartAt(name));
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(directory + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string entry = Narrow(found.cFileName);
    if (EqualInAnyCase(entry, last)) names.push_back(directory + entry);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

int WindowsFileOps::Identify(int fd, FileIdentity& identity) {
  HANDLE h = HandleOf(fd);
  if (!h) return FailWith(ERROR_INVALID_HANDLE);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return Fail();
  identity.volume = info.dwVolumeSerialNumber;
  identity.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return 0;
}

bool WindowsFileOps::Writable(int fd) {
  HANDLE h = HandleOf(fd);
  BY_HANDLE_FILE_INFORMATION info;
  if (!h || !GetFileInformationByHandle(h, &info)) return false;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool WindowsFileOps::NoHandleLeft(int error) { return error == ERROR_TOO_MANY_OPEN_FILES; }

std::string WindowsFileOps::ErrorText(int error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide = n > 0 && text ? std::wstring(text, n) : std::wstring();
  if (text) LocalFree(text);
  // The message ends with a line break; any inside it become spaces.
  while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ')) wide.pop_back();
  for (wchar_t& c : wide)
    if (c == L'\r' || c == L'\n') c = L' ';
  if (wide.empty()) return "error " + std::to_string(error);
  return Narrow(wide);
}

}  // namespace windows

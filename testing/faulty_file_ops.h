// Test support: the real file operations, of which one chosen call fails,
// with an error or a short count; and a temporary working directory.
#ifndef BUSYPLOT_TESTING_FAULTY_FILE_OPS_H_
#define BUSYPLOT_TESTING_FAULTY_FILE_OPS_H_

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "usagelog/file_ops.h"
#ifdef _WIN32
#include "windows/file_ops_win.h"
#else
#include "posix/file_ops_posix.h"
#endif

namespace usagelog {

enum class FileCall {
  kOpenReadWrite,
  kRead,
  kWriteAt,
  kTruncate,
  kSync,
  kSyncDirectory,
  kClose,
  kIdentify,
  kOpenReadOnly,
  kCreateUnseen,
  kLinkUnseen,
  kLock,
  kUnlock,
  kNamesInAnyCase,
  kOpenDirectory,
};
constexpr int kFileCalls = 15;

inline const char* FileCallName(FileCall call) {
  switch (call) {
    case FileCall::kOpenReadWrite: return "OpenReadWrite";
    case FileCall::kRead: return "Read";
    case FileCall::kWriteAt: return "WriteAt";
    case FileCall::kTruncate: return "Truncate";
    case FileCall::kSync: return "Sync";
    case FileCall::kSyncDirectory: return "SyncDirectory";
    case FileCall::kClose: return "Close";
    case FileCall::kIdentify: return "Identify";
    case FileCall::kOpenReadOnly: return "OpenReadOnly";
    case FileCall::kCreateUnseen: return "CreateUnseen";
    case FileCall::kLinkUnseen: return "LinkUnseen";
    case FileCall::kLock: return "Lock";
    case FileCall::kUnlock: return "Unlock";
    case FileCall::kNamesInAnyCase: return "NamesInAnyCase";
    case FileCall::kOpenDirectory: return "OpenDirectory";
  }
  return "?";
}

// The file operations of the platform the tests run on.
#ifdef _WIN32
using SystemFileOps = windows::WindowsFileOps;
#else
using SystemFileOps = posix::PosixFileOps;
#endif

class FaultyFileOps : public SystemFileOps {
 public:
  using SystemFileOps::SystemFileOps;

  // The nth call (1-based) of that kind fails: with `error` in errno, or,
  // when `short_count` is set, by moving only half of the bytes, and then
  // stopping with `error` (0: stopping as a full disk does, with none).
  // Each call adds one failure to those already set.
  void FailCall(FileCall call, int nth, int error, bool short_count = false) {
    faults_.push_back({call, nth, error, short_count});
  }
  // Runs `action` just before the nth call of that kind: another program at
  // work on the file meanwhile.
  void BeforeCall(FileCall call, int nth, std::function<void()> action) {
    actions_.push_back({call, nth, std::move(action)});
  }
  int calls(FileCall call) const { return counts_[static_cast<int>(call)]; }

  int OpenReadWrite(const std::string& name, Links links) override {
    if (Fails(FileCall::kOpenReadWrite)) return -1;
    return SystemFileOps::OpenReadWrite(name, links);
  }
  int OpenReadOnly(const std::string& name) override {
    if (Fails(FileCall::kOpenReadOnly)) return -1;
    return SystemFileOps::OpenReadOnly(name);
  }
  int CreateUnseen(const std::string& name) override {
    if (Fails(FileCall::kCreateUnseen)) return -1;
    return SystemFileOps::CreateUnseen(name);
  }
  Linked LinkUnseen(int fd, const std::string& name) override {
    if (Fails(FileCall::kLinkUnseen)) return Linked::kFailed;
    return SystemFileOps::LinkUnseen(fd, name);
  }
  int Lock(int fd) override {
    if (Fails(FileCall::kLock)) return -1;
    return SystemFileOps::Lock(fd);
  }
  int Unlock(int fd) override {
    if (Fails(FileCall::kUnlock)) return -1;
    return SystemFileOps::Unlock(fd);
  }
  std::vector<std::string> NamesInAnyCase(const std::string& name) override {
    if (Fails(FileCall::kNamesInAnyCase)) return {};
    return SystemFileOps::NamesInAnyCase(name);
  }
  ssize_t Read(int fd, void* buffer, size_t size) override {
    if (const Fault* f = Fails(FileCall::kRead)) {
      if (f->short_count) return Short(SystemFileOps::Read(fd, buffer, size / 2), *f);
      return -1;
    }
    return SystemFileOps::Read(fd, buffer, size);
  }
  ssize_t WriteAt(int fd, const void* buffer, size_t size, off_t offset) override {
    if (const Fault* f = Fails(FileCall::kWriteAt)) {
      if (f->short_count) return Short(SystemFileOps::WriteAt(fd, buffer, size / 2, offset), *f);
      return -1;
    }
    return SystemFileOps::WriteAt(fd, buffer, size, offset);
  }
  int Truncate(int fd, off_t size) override {
    if (Fails(FileCall::kTruncate)) return -1;
    return SystemFileOps::Truncate(fd, size);
  }
  int Sync(int fd) override {
    if (Fails(FileCall::kSync)) return -1;
    return SystemFileOps::Sync(fd);
  }
  int OpenDirectoryOf(const std::string& name) override {
    if (Fails(FileCall::kOpenDirectory)) return -1;
    return SystemFileOps::OpenDirectoryOf(name);
  }
  int SyncDirectory(int fd) override {
    if (Fails(FileCall::kSyncDirectory)) return -1;
    return SystemFileOps::SyncDirectory(fd);
  }
  int Close(int fd) override {
    if (Fails(FileCall::kClose)) {
      const int error = errno;
      SystemFileOps::Close(fd);  // a failed close still releases the descriptor
      errno = error;
      return -1;
    }
    return SystemFileOps::Close(fd);
  }
  int Identify(int fd, FileIdentity& identity) override {
    if (Fails(FileCall::kIdentify)) return -1;
    return SystemFileOps::Identify(fd, identity);
  }

 private:
  struct Fault {
    FileCall call;
    int nth;
    int error;
    bool short_count;
  };

  struct Action {
    FileCall call;
    int nth;
    std::function<void()> action;
  };

  // What a call that moved part of the bytes returns, with its error.
  static ssize_t Short(ssize_t moved, const Fault& f) {
    if (moved >= 0) errno = f.error;
    return moved;
  }

  const Fault* Fails(FileCall call) {
    int n = ++counts_[static_cast<int>(call)];
    for (const Action& a : actions_)
      if (a.call == call && a.nth == n) a.action();
    for (const Fault& f : faults_) {
      if (f.call != call || f.nth != n) continue;
      errno = f.error;
      return &f;
    }
    return nullptr;
  }

  int counts_[kFileCalls] = {};
  std::vector<Fault> faults_;
  std::vector<Action> actions_;
};

// Runs the test in a new empty working directory, removed afterwards.
class ScopedTempDir {
 public:
  ScopedTempDir() : old_(std::filesystem::current_path()) {
#ifdef _WIN32
    // No mkdtemp: a random name, taken only when it is new.
    std::random_device random;
    for (int tries = 0; path_.empty(); ++tries) {
      if (tries == 100) throw std::runtime_error("no temporary directory");
      const auto candidate = std::filesystem::temp_directory_path() / ("busyplot-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) path_ = candidate;
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "busyplot-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
#endif
    std::filesystem::current_path(path_);
  }
  ~ScopedTempDir() {
    std::filesystem::current_path(old_);
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path old_;
  std::filesystem::path path_;
};

inline void WriteFileBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace usagelog

#endif  // BUSYPLOT_TESTING_FAULTY_FILE_OPS_H_

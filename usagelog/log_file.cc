// Loading and saving TIMELOG.BBS. The save never leaves the log empty or
// partial: an existing file is written in place (so its owner, permissions,
// links and a symbolic link to it are kept), cut to the record's length
// first, and on a failed write given back the bytes it held, length
// included; a file made anew gets its name only when it holds the record.
// It writes only where start-up found the log: never through a link that
// was not there, never into a file other than the one a link led to.
#include "usagelog/log_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "usagelog/log_follow.h"

namespace usagelog {
namespace {

int ErrnoOr(int fallback) { return errno > 0 ? errno : fallback; }

LogError Failed(FileOperation operation, int number) { return {operation, number}; }
LogError FailedShort(FileOperation operation, int number) { return {operation, number, true}; }

// A write that stored less than it was given: the full disk of the PC when
// the system says the disk is full, or when it says nothing; otherwise the
// error the system gave, also when part of the record was stored first.
LogError WriteFailed(ssize_t written) {
  if (errno == 0 && written >= 0) return FailedShort(FileOperation::kWrite, kErrorShortWrite);
  if (errno == ENOSPC) return Failed(FileOperation::kWrite, kErrorShortWrite);
#ifdef EDQUOT
  if (errno == EDQUOT) return Failed(FileOperation::kWrite, kErrorShortWrite);
#endif
  return Failed(FileOperation::kWrite, ErrnoOr(kErrorShortWrite));
}

Links LinksOf(const LogPlace& place) { return place.via_link ? Links::kFollow : Links::kRefuse; }

}  // namespace

int LogHandle::Close() {
  const int fd = fd_;
  fd_ = -1;
  return files_.Close(fd);
}

std::string RuntimeErrorLine(int error, FileOperation operation, int save_number) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", error,
                static_cast<unsigned>(operation) & 0xFFFFu,
                static_cast<unsigned>(save_number) & 0xFFFFu);
  return line;
}

std::string FindLogName(FileOps& files) {
  const std::vector<std::string> names = files.NamesInAnyCase(kLogFileName);
  return names.size() == 1 ? names.front() : std::string(kLogFileName);
}

bool OpenLog(LogHandle& log, LogPlace& place) {
  FileOps& files = log.files();
  place.name = FindLogName(files);
  place.via_link = files.IsSymbolicLink(place.name);
  errno = 0;
  const int fd = files.OpenReadWrite(place.name, LinksOf(place));
  if (fd < 0) return false;
  log.Hold(fd);
  if (!files.Writable(fd)) {
    log.Close();
    errno = 0;
    return false;
  }
  if (place.via_link && files.Identify(fd, place.identity) != 0) {
    const int error = errno != 0 ? errno : EIO;
    log.Close();
    errno = error;
    return false;
  }
  return true;
}

MaybeLogError ReadRecord(LogHandle& log, UsageLog& record) {
  RecordBytes bytes{};
  errno = 0;
  const ssize_t n = log.files().Read(log.fd(), bytes.data(), bytes.size());
  if (n < 0) return Failed(FileOperation::kRead, ErrnoOr(EIO));
  if (n < kRecordSize) return FailedShort(FileOperation::kRead, kErrorShortRead);
  record = DecodeUsageLog(bytes);
  errno = 0;
  if (log.Close() != 0) return Failed(FileOperation::kCloseAfterRead, ErrnoOr(EIO));
  return std::nullopt;
}

UsageLog RecordToSave(const LogData& data, const RecordBytes& on_disk, long length) {
  if (length != kRecordSize) return data.log;
  // A run that follows the file shows what it would write: the file merged
  // as every change of it is.
  if (data.follows_file) {
    LogData followed = data;
    TakeFileRecord(followed, DecodeUsageLog(on_disk));
    return followed.log;
  }
  UsageLog saved = DecodeUsageLog(on_disk);
  auto same_start = [&](const UsageLog& other) {
    return saved.log_start_length == other.log_start_length && saved.log_start_chars == other.log_start_chars;
  };
  // The LogStart read at start-up, or the one this run stepped back to,
  // which another copy of the program saving meanwhile steps back alike.
  if (!same_start(data.log_as_read) && !same_start(data.log)) return data.log;
  // The run's LogStart: the same as the file's, or stepped back from it.
  saved.log_start_length = data.log.log_start_length;
  saved.log_start_chars = data.log.log_start_chars;
  for (int hour = 0; hour < kHours; ++hour)
    if (data.hours_changed.test(hour)) saved.hour_minutes[hour] = data.log.hour_minutes[hour];
  return saved;
}

LogSave::~LogSave() { GiveBackLock(); }

MaybeLogError LogSave::Open() {
  errno = 0;
  const int fd = files_.OpenReadWrite(place_.name, LinksOf(place_));
  if (fd < 0 && errno == ENOENT) {
    // A link that leads nowhere now no longer leads to the log; a file made
    // anew never goes through a link.
    if (place_.via_link) return Failed(FileOperation::kOpenForSave, kErrorNotTheLog);
    return OpenAnew();
  }
  if (fd < 0) return Failed(FileOperation::kOpenForSave, ErrnoOr(EIO));
  return OpenExisting(fd);
}

// The directory is opened here, before anything is named: where no
// descriptor is left, the save fails with no log rather than after naming
// one.
MaybeLogError LogSave::OpenAnew() {
  errno = 0;
  const int unseen = files_.CreateUnseen(place_.name);
  if (unseen < 0) return Failed(FileOperation::kOpenForSave, ErrnoOr(EIO));
  log_.Hold(unseen);
  created_ = true;
  errno = 0;
  const int directory = files_.OpenDirectoryOf(place_.name);
  if (directory < 0) return Abandon(Failed(FileOperation::kOpenForSave, ErrnoOr(EIO)));
  directory_.Hold(directory);
  return std::nullopt;
}

MaybeLogError LogSave::OpenExisting(int fd) {
  log_.Hold(fd);
  return CheckSameFile();
}

// Through a link, the file must be the one it led to at start-up.
MaybeLogError LogSave::CheckSameFile() {
  if (!place_.via_link) return std::nullopt;
  FileIdentity now;
  errno = 0;
  if (files_.Identify(log_.fd(), now) != 0) return Failed(FileOperation::kOpenForSave, ErrnoOr(EIO));
  if (!(now == place_.identity)) return Failed(FileOperation::kOpenForSave, kErrorNotTheLog);
  return std::nullopt;
}

bool LogSave::TakeLock() {
  if (created_ || locked_) return true;
  errno = 0;
  if (files_.Lock(log_.fd()) == 0) {
    locked_ = true;
    return true;
  }
  // Any error but another's lock: the file system has no locks to take.
  return !files_.LockBusy(errno);
}

void LogSave::GiveBackLock() {
  // The close gives the lock back too; Windows asks for it to be given back
  // first.
  if (locked_ && log_.is_open()) files_.Unlock(log_.fd());
  locked_ = false;
}

MaybeLogError LogSave::Commit(const LogData& data) {
  return created_ ? CommitAnew(data) : CommitInPlace(data);
}

MaybeLogError LogSave::CommitInPlace(const LogData& data) {
  if (MaybeLogError error = ReadBack()) return error;
  if (MaybeLogError error = WriteInPlace(data)) return error;
  errno = 0;
  if (files_.Sync(log_.fd()) != 0) return Failed(FileOperation::kFlush, ErrnoOr(EIO));
  GiveBackLock();
  committed_ = true;
  return std::nullopt;
}

// Reads the record the save replaces, one byte more to tell a longer file,
// and cuts a longer file to the record: the old record stays whole if the
// run dies before the write. A file of one record is not cut, so that the
// write follows the read at once and a board's write has the least time to
// fall between them.
MaybeLogError LogSave::ReadBack() {
  std::array<uint8_t, kRecordSize + 1> bytes{};
  errno = 0;
  const ssize_t length = files_.Read(log_.fd(), bytes.data(), bytes.size());
  if (length < 0) return Failed(FileOperation::kReadBack, ErrnoOr(EIO));
  old_length_ = std::min<ssize_t>(length, kRecordSize);
  std::copy(bytes.begin(), bytes.begin() + kRecordSize, old_bytes_.begin());
  errno = 0;
  if (length > kRecordSize && files_.Truncate(log_.fd(), kRecordSize) != 0)
    return Failed(FileOperation::kTruncate, ErrnoOr(EIO));
  return std::nullopt;
}

MaybeLogError LogSave::WriteInPlace(const LogData& data) {
  const RecordBytes bytes = EncodeUsageLog(RecordToSave(data, old_bytes_, static_cast<long>(old_length_)));
  errno = 0;
  const ssize_t written = files_.WriteAt(log_.fd(), bytes.data(), bytes.size(), 0);
  if (written != kRecordSize) {
    const LogError error = WriteFailed(written);
    if (written > 0) {
      if (MaybeLogError give_back = GiveBackOldBytes(written)) return give_back;
    }
    return error;
  }
  // A file not cut before the write (it read back as less than a record,
  // which another program may have changed since) is cut now, so that it
  // holds the record alone.
  errno = 0;
  if (old_length_ != kRecordSize && files_.Truncate(log_.fd(), kRecordSize) != 0)
    return Failed(FileOperation::kTruncate, ErrnoOr(EIO));
  return std::nullopt;
}

MaybeLogError LogSave::CommitAnew(const LogData& data) {
  const RecordBytes bytes = EncodeUsageLog(data.log);
  errno = 0;
  const ssize_t written = files_.WriteAt(log_.fd(), bytes.data(), bytes.size(), 0);
  if (written != kRecordSize) return Abandon(WriteFailed(written));
  // On disk before it has a name: whoever finds the name finds the record,
  // after a crash too.
  errno = 0;
  if (files_.Sync(log_.fd()) != 0) return Abandon(Failed(FileOperation::kFlush, ErrnoOr(EIO)));
  errno = 0;
  switch (files_.LinkUnseen(log_.fd(), place_.name)) {
    case Linked::kDone: break;
    case Linked::kFailed: return Abandon(Failed(FileOperation::kName, ErrnoOr(EIO)));
    case Linked::kNameTaken: return TakeTheLogThatHasTheName();
  }
  committed_ = true;
  // The name is on disk only when its directory is.
  errno = 0;
  if (files_.SyncDirectory(directory_.fd()) != 0) return Failed(FileOperation::kFlush, ErrnoOr(EIO));
  return std::nullopt;
}

// A file took the name meanwhile (the board began the log again, or another
// copy of this program saved it): that file is the log now, saved in place
// under its lock.
MaybeLogError LogSave::TakeTheLogThatHasTheName() {
  log_.Close();
  if (directory_.is_open()) directory_.Close();
  created_ = false;
  errno = 0;
  const int fd = files_.OpenReadWrite(place_.name, Links::kRefuse);
  if (fd < 0) return Failed(FileOperation::kOpenForSave, ErrnoOr(EIO));
  return OpenExisting(fd);
}

// Puts back the bytes a part-written record overwrote and cuts the file to
// the length it had. Only those bytes: where a file-size limit stopped the
// record, the whole old record would not fit either.
MaybeLogError LogSave::GiveBackOldBytes(ssize_t written) {
  const ssize_t overwritten = std::min(written, old_length_);
  errno = 0;
  const ssize_t put = files_.WriteAt(log_.fd(), old_bytes_.data(), static_cast<size_t>(overwritten), 0);
  if (put != overwritten) return WriteFailed(put);
  errno = 0;
  if (files_.Truncate(log_.fd(), old_length_) != 0) return Failed(FileOperation::kTruncate, ErrnoOr(EIO));
  return std::nullopt;
}

MaybeLogError LogSave::Finish() {
  GiveBackLock();
  errno = 0;
  if (log_.Close() != 0) return Failed(FileOperation::kCloseAfterSave, ErrnoOr(EIO));
  // The directory was only read and flushed: its close loses nothing.
  if (directory_.is_open()) directory_.Close();
  return std::nullopt;
}

LogError LogSave::Abandon(LogError cause) {
  log_.Close();
  if (directory_.is_open()) directory_.Close();
  return cause;
}

}  // namespace usagelog

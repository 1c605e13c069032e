// TIMELOG.BBS in the current directory: opened and read at start-up, and
// saved in steps between which the run shows its progress. A failed
// file operation is returned as a LogError; the run turns it into its stop.
#ifndef BUSYPLOT_USAGELOG_LOG_FILE_H_
#define BUSYPLOT_USAGELOG_LOG_FILE_H_

#include <sys/types.h>

#include <optional>
#include <string>

#include "usagelog/file_ops.h"
#include "usagelog/log_data.h"
#include "usagelog/usage_log.h"

namespace usagelog {

constexpr char kLogFileName[] = "TIMELOG.BBS";

// The first group of the location in the "Runtime error" line: which file
// operation failed. The second group is the number of the save, 0 at start.
enum class FileOperation {
  kRead = 1,          // the record, at start-up
  kCloseAfterRead = 2,
  kOpenForSave = 3,   // open for writing, or create when gone
  kWrite = 4,
  kTruncate = 5,
  kFlush = 6,         // to disk
  kCloseAfterSave = 7,
  kReadBack = 8,      // the bytes a save is about to replace
  // 9 was the removal of a log the save made and could not fill: such a
  // log now never has a name.
  kName = 10,         // given to a log the save made anew
};

constexpr int kErrorShortRead = 100;
constexpr int kErrorShortWrite = 101;
// A save found TIMELOG.BBS leading to another file than at start-up: a link
// that was not there, or a link that no longer leads to the same file. The
// number is Linux's ELOOP, which a link that may not be followed gives too.
constexpr int kErrorNotTheLog = 40;

// A file operation that failed, and the error number the run ends with.
struct LogError {
  FileOperation operation;
  int number;
  bool short_count = false;  // fewer bytes moved than asked: no error of the system's
  friend bool operator==(const LogError&, const LogError&) = default;
};
using MaybeLogError = std::optional<LogError>;

// Where start-up found the log: its name, whether that was a symbolic link,
// and then the file it led to. A save writes only through a link that was
// there, and only to that file, and makes a log that has gone anew under
// the same name.
struct LogPlace {
  std::string name = kLogFileName;
  bool via_link = false;
  FileIdentity identity;
};

// The log's name in the current directory: TIMELOG.BBS when anything has
// that name; else the one name that differs from it only in case (DOS
// names have none), when there is just one; else TIMELOG.BBS, which then
// cannot be opened.
std::string FindLogName(FileOps& files);

// A descriptor of the log, closed when the handle goes while it is open (a
// run that ends at once leaves nothing open).
class LogHandle {
 public:
  explicit LogHandle(FileOps& files) : files_(files) {}
  LogHandle(const LogHandle&) = delete;
  LogHandle& operator=(const LogHandle&) = delete;
  ~LogHandle() {
    if (fd_ >= 0) files_.Close(fd_);
  }

  FileOps& files() const { return files_; }
  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Takes an open descriptor (or -1) to hold.
  void Hold(int fd) { fd_ = fd; }
  // Closes the descriptor, which the handle no longer holds even when the
  // close fails: 0, or -1 with errno set.
  int Close();

 private:
  FileOps& files_;
  int fd_ = -1;
};

// Opens the log for reading and writing and notes where it was found. False
// when it cannot be opened, is no regular file (or link to one), or nobody
// may write it: the run shows the missing-log window then. errno is then
// the failed open's (or the link's identification's) error, or 0 for a
// file nobody may write.
bool OpenLog(LogHandle& log, LogPlace& place);
// Reads the one record from the open log and closes it. After a failed read
// the handle still holds the descriptor.
MaybeLogError ReadRecord(LogHandle& log, UsageLog& record);

// The record a save writes over `on_disk`, the `length` bytes the file
// holds now: the run's record, with every field the run did not change
// taken from the file; the run's record whole when the file holds no whole
// record, or a LogStart other than at start-up and other than the run's
// own stepped back (the board began anew). A run that follows the file
// writes the file's record merged as TakeFileRecord merges it (log_follow.h).
UsageLog RecordToSave(const LogData& data, const RecordBytes& on_disk, long length);

// One save of the record, in the order Open, TakeLock (asked again while
// it says no), Commit (again from TakeLock while not committed), Finish. A
// step that fails ends the save: the file then holds its old bytes, its old
// record alone, or (after a failed flush or close) the new record. A log
// that has gone since start-up is made anew where nobody sees it and named
// only once it holds the whole record on disk: it appears whole or not at
// all.
//
// An existing log is locked against other copies of this program from
// before it is read back until the new record is on disk, so that two saves
// at once take turns and keep both edits; a lock another process holds is
// waited for, and only a file system without locks is saved without. The
// locked part is Commit alone, which touches nothing but the file: the
// caller draws nothing and reads no key while the lock is held. The board
// takes no lock: what it writes meanwhile is merged as RecordToSave says.
class LogSave {
 public:
  LogSave(FileOps& files, const LogPlace& place)
      : files_(files), place_(place), log_(files), directory_(files) {}
  LogSave(const LogSave&) = delete;
  LogSave& operator=(const LogSave&) = delete;
  // A save ended part way gives back a lock it holds; the handles close
  // the files.
  ~LogSave();

  // Opens everything the save needs: the log where start-up found it (not
  // locked yet, nothing read); or, when it has gone, the unseen file of a
  // new one and the directory it is to be named in. What fails here leaves
  // the log as it was.
  MaybeLogError Open();
  // Takes the lock of the open log, without waiting. False while another
  // process holds it: the caller waits and asks again. A new log, which
  // nobody else can see, needs none; a file system without locks goes on
  // without.
  bool TakeLock();
  // The locked part: reads back what the file holds, cuts a longer file to
  // one record, writes RecordToSave over it (a part-written record is given
  // back the old bytes), cuts it to the record, flushes it to disk and gives
  // the lock back. A new log is written, flushed, named and its directory
  // flushed. When a file took the new log's name meanwhile, that file is
  // opened as the log and nothing is written: committed() stays false, and
  // the save goes on from TakeLock.
  MaybeLogError Commit(const LogData& data);
  bool committed() const { return committed_; }
  // Closes the file and the directory.
  MaybeLogError Finish();

 private:
  MaybeLogError OpenExisting(int fd);
  MaybeLogError OpenAnew();
  MaybeLogError CheckSameFile();
  MaybeLogError ReadBack();
  MaybeLogError CommitInPlace(const LogData& data);
  MaybeLogError WriteInPlace(const LogData& data);
  MaybeLogError CommitAnew(const LogData& data);
  MaybeLogError TakeTheLogThatHasTheName();
  MaybeLogError GiveBackOldBytes(ssize_t written);
  void GiveBackLock();
  // The error to report for a failure of a file the save made: the file is
  // closed, which leaves nothing of it.
  LogError Abandon(LogError cause);

  FileOps& files_;
  const LogPlace& place_;
  LogHandle log_;
  LogHandle directory_;  // of a log made anew
  bool created_ = false;
  bool locked_ = false;
  bool committed_ = false;
  RecordBytes old_bytes_{};
  ssize_t old_length_ = 0;
};

// "Runtime error NNN at XXXX:XXXX." of an error number and a location.
std::string RuntimeErrorLine(int error, FileOperation operation, int save_number);

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_LOG_FILE_H_

// Loading and saving TIMELOG.BBS. The save never leaves the log empty or
// partial: the file is written in place (so its owner, permissions, links
// and a symbolic link to it are kept), cut to the record's length first, and
// on a failed write given back the bytes it held, length included. It writes
// only where start-up found the log: never through a link that was not
// there, never into a file other than the one a link led to.
#include "usagelog/log_file.h"

#include <cerrno>
#include <cstdio>

#include "console/exit_status.h"
#include "screen/window.h"

namespace usagelog {
namespace {

using screen::PutText;

// Ends the run with the "Runtime error" line at the cursor.
[[noreturn]] void IoFailureStop(ProgramState& state, int error, FileOperation operation) {
  if (error <= 0) error = EIO;
  state.console.WriteLine(RuntimeErrorLine(error, operation, state.save_number));
  state.console.Flush();
  throw console::RunEnded{error};
}

int ErrnoOr(int fallback) { return errno > 0 ? errno : fallback; }

// A write that stored less than the record: the full disk of the PC.
int WriteError() {
  if (errno == ENOSPC) return kErrorShortWrite;
#ifdef EDQUOT
  if (errno == EDQUOT) return kErrorShortWrite;
#endif
  return ErrnoOr(kErrorShortWrite);
}

[[noreturn]] void ShowMissingLogWindow(ProgramState& state) {
  console::Console& con = state.console;
  con.Bell();
  screen::OpenFramedWindow(con, state.windows, 25, 5, 52, 12, 14, 4, screen::kFrameStyleSingle);
  PutText(con, 27, 5, 14, 4, "#ERROR:");
  PutText(con, 27, 7, 14, 4, " TIMELOG.BBS not found!");
  PutText(con, 27, 9, 14, 4, " make sure it is in the");
  PutText(con, 27, 10, 14, 4, "      current dir");
  con.Flush();
  throw console::RunEnded{console::kExitFailure};
}

// One progress stage: five cells of the bar become light shade.
void ProgressStage(console::Console& con, int stage) {
  for (int cell = 5 * stage - 4; cell <= 5 * stage; ++cell)
    PutText(con, 27 + cell, 9, 3, 1, std::string(1, screen::kLightShade));
  con.Flush();
}

}  // namespace

std::string RuntimeErrorLine(int error, FileOperation operation, int save_number) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", error,
                static_cast<unsigned>(operation) & 0xFFFFu,
                static_cast<unsigned>(save_number) & 0xFFFFu);
  return line;
}

void OpenUsageLog(ProgramState& state) {
  FileOps& files = state.files;
  state.console.Flush();
  state.log_via_link = files.IsSymbolicLink(kLogFileName);
  int fd = files.OpenReadWrite(kLogFileName, state.log_via_link ? Links::kFollow : Links::kRefuse);
  if (fd >= 0 && (!files.Writable(fd) ||
                  (state.log_via_link && files.Identify(fd, state.log_identity) != 0))) {
    files.Close(fd);
    fd = -1;
  }
  if (fd < 0) ShowMissingLogWindow(state);
  state.log_fd = fd;
}

void ReadUsageLog(ProgramState& state) {
  state.console.Flush();
  RecordBytes bytes{};
  errno = 0;
  ssize_t n = state.files.Read(state.log_fd, bytes.data(), bytes.size());
  if (n < 0) IoFailureStop(state, ErrnoOr(EIO), FileOperation::kRead);
  if (n < kRecordSize) IoFailureStop(state, kErrorShortRead, FileOperation::kRead);
  state.log = DecodeUsageLog(bytes);
  state.log_as_read = state.log;
  int fd = state.log_fd;
  state.log_fd = -1;
  if (state.files.Close(fd) != 0) IoFailureStop(state, ErrnoOr(EIO), FileOperation::kCloseAfterRead);
}

UsageLog RecordToSave(const ProgramState& state, const RecordBytes& on_disk, long length) {
  if (length != kRecordSize) return state.log;
  UsageLog saved = DecodeUsageLog(on_disk);
  if (saved.log_start_length != state.log_as_read.log_start_length ||
      saved.log_start_chars != state.log_as_read.log_start_chars)
    return state.log;
  // The run's LogStart: the same as the file's, or stepped back from it.
  saved.log_start_length = state.log.log_start_length;
  saved.log_start_chars = state.log.log_start_chars;
  for (int hour = 0; hour < kHours; ++hour)
    if (state.hours_changed.test(hour)) saved.hour_minutes[hour] = state.log.hour_minutes[hour];
  return saved;
}

namespace {

// Opens the log for the save where start-up found it, or makes it anew when
// it has gone. Sets `created` when the file is new.
int OpenForSave(ProgramState& state, bool& created) {
  FileOps& files = state.files;
  created = false;
  errno = 0;
  int fd = files.OpenReadWrite(kLogFileName, state.log_via_link ? Links::kFollow : Links::kRefuse);
  if (fd < 0 && errno == ENOENT) {
    // A link that leads nowhere now no longer leads to the log; a file made
    // anew never goes through a link.
    if (state.log_via_link) IoFailureStop(state, kErrorNotTheLog, FileOperation::kOpenForSave);
    errno = 0;
    fd = files.CreateNew(kLogFileName);
    created = fd >= 0;
  }
  if (fd < 0) IoFailureStop(state, ErrnoOr(EIO), FileOperation::kOpenForSave);
  // Held in the state, so that a failure stop below has it closed at the
  // top of the run.
  state.log_fd = fd;
  if (state.log_via_link) {
    FileIdentity now;
    errno = 0;
    if (files.Identify(fd, now) != 0) IoFailureStop(state, ErrnoOr(EIO), FileOperation::kOpenForSave);
    if (!(now == state.log_identity)) IoFailureStop(state, kErrorNotTheLog, FileOperation::kOpenForSave);
  }
  return fd;
}

// Closes and removes a file the save made and could not fill, then ends the
// run with the error that stopped the save.
[[noreturn]] void AbandonCreatedLog(ProgramState& state, int error, FileOperation operation) {
  state.files.Close(state.log_fd);
  state.log_fd = -1;
  errno = 0;
  if (state.files.Remove(kLogFileName) != 0) IoFailureStop(state, ErrnoOr(EIO), FileOperation::kRemove);
  IoFailureStop(state, error, operation);
}

// Puts back the `length` bytes a part-written record overwrote and cuts the
// file to them. When even that fails, its own failure ends the run.
void GiveBackOldBytes(ProgramState& state, const RecordBytes& old_bytes, ssize_t length) {
  errno = 0;
  const ssize_t written = state.files.WriteAt(state.log_fd, old_bytes.data(), static_cast<size_t>(length), 0);
  if (written != length)
    IoFailureStop(state, written < 0 ? WriteError() : kErrorShortWrite, FileOperation::kWrite);
  errno = 0;
  if (state.files.Truncate(state.log_fd, length) != 0)
    IoFailureStop(state, ErrnoOr(EIO), FileOperation::kTruncate);
}

}  // namespace

void SaveUsageLog(ProgramState& state) {
  console::Console& con = state.console;
  FileOps& files = state.files;
  ++state.save_number;

  screen::OpenFramedWindow(con, state.windows, 25, 5, 50, 11, 3, 1, screen::kFrameStyleSingle);
  for (int cell = 1; cell <= 20; ++cell)
    PutText(con, 27 + cell, 9, 14, 1, std::string(1, screen::kFullBlock));
  PutText(con, 27, 7, 14, 1, "Now saving TIMELOG.BBS");
  con.Wait(100);
  state.graph_changed = false;
  ProgressStage(con, 1);

  // "Create": open without cutting, keep what it held, cut it to one record.
  bool created = false;
  const int fd = OpenForSave(state, created);
  RecordBytes old_bytes{};
  errno = 0;
  ssize_t old_length = files.Read(fd, old_bytes.data(), old_bytes.size());
  if (old_length < 0) {
    if (created) AbandonCreatedLog(state, ErrnoOr(EIO), FileOperation::kReadBack);
    IoFailureStop(state, ErrnoOr(EIO), FileOperation::kReadBack);
  }
  // Cutting a longer file first keeps the old record whole if the run dies
  // before the write.
  errno = 0;
  if (old_length == kRecordSize && files.Truncate(fd, kRecordSize) != 0)
    IoFailureStop(state, ErrnoOr(EIO), FileOperation::kTruncate);
  ProgressStage(con, 2);

  RecordBytes bytes = EncodeUsageLog(RecordToSave(state, old_bytes, static_cast<long>(old_length)));
  errno = 0;
  ssize_t written = files.WriteAt(fd, bytes.data(), bytes.size(), 0);
  if (written != kRecordSize) {
    int error = written < 0 ? WriteError() : kErrorShortWrite;
    if (created) AbandonCreatedLog(state, error, FileOperation::kWrite);
    if (written > 0) GiveBackOldBytes(state, old_bytes, old_length);
    IoFailureStop(state, error, FileOperation::kWrite);
  }
  // A file not cut before the write (it read back as less than a record,
  // which another program may have changed since) is cut now, so that it
  // holds the record alone.
  errno = 0;
  if (old_length != kRecordSize && files.Truncate(fd, kRecordSize) != 0)
    IoFailureStop(state, ErrnoOr(EIO), FileOperation::kTruncate);
  ProgressStage(con, 3);

  errno = 0;
  if (files.Sync(fd) != 0) IoFailureStop(state, ErrnoOr(EIO), FileOperation::kFlush);
  // A new file's name is on disk only when its directory is.
  errno = 0;
  if (created && files.SyncDirectoryOf(kLogFileName) != 0)
    IoFailureStop(state, ErrnoOr(EIO), FileOperation::kFlush);
  errno = 0;
  state.log_fd = -1;
  if (files.Close(fd) != 0) IoFailureStop(state, ErrnoOr(EIO), FileOperation::kCloseAfterSave);
  ProgressStage(con, 4);

  con.Tone(500, 100);
  PutText(con, 31, 11, 3, 1, "Press ANY key");
  if (con.ReadKey() == 0) con.ReadKey();
  screen::CloseWindow(con, state.windows);
}

}  // namespace usagelog

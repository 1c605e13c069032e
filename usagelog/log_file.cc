// Loading and saving TIMELOG.BBS. The save never leaves the log empty or
// partial: the file is written in place (so its owner, permissions, links
// and a symbolic link to it are kept), cut to the record's length first, and
// on a failed write given back the bytes it held.
#include "usagelog/log_file.h"

#include <cerrno>
#include <cstdio>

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
  if (errno == ENOSPC || errno == EDQUOT) return kErrorShortWrite;
  return ErrnoOr(kErrorShortWrite);
}

void ShowMissingLogWindow(ProgramState& state) {
  console::Console& con = state.console;
  con.Bell();
  screen::OpenFramedWindow(con, state.windows, 25, 5, 52, 12, 14, 4, screen::kFrameStyleSingle);
  PutText(con, 27, 5, 14, 4, "#ERROR:");
  PutText(con, 27, 7, 14, 4, " TIMELOG.BBS not found!");
  PutText(con, 27, 9, 14, 4, " make sure it is in the");
  PutText(con, 27, 10, 14, 4, "      current dir");
  con.Flush();
  throw console::RunEnded{1};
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
  state.console.Flush();
  int fd = state.files.OpenReadWrite(kLogFileName);
  if (fd >= 0 && !state.files.Writable(fd)) {
    state.files.Close(fd);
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
  int fd = state.log_fd;
  state.log_fd = -1;
  if (state.files.Close(fd) != 0) IoFailureStop(state, ErrnoOr(EIO), FileOperation::kCloseAfterRead);
}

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
  errno = 0;
  int fd = files.OpenForSave(kLogFileName);
  if (fd < 0) IoFailureStop(state, ErrnoOr(EIO), FileOperation::kOpenForSave);
  // Held in the state, so that a failure stop below has it closed at the
  // top of the run.
  state.log_fd = fd;
  RecordBytes old_bytes{};
  errno = 0;
  ssize_t old_length = files.Read(fd, old_bytes.data(), old_bytes.size());
  if (old_length < 0) IoFailureStop(state, ErrnoOr(EIO), FileOperation::kReadBack);
  // Cutting a longer file first keeps the old record whole if the run dies
  // before the write.
  errno = 0;
  if (old_length == kRecordSize && files.Truncate(fd, kRecordSize) != 0)
    IoFailureStop(state, ErrnoOr(EIO), FileOperation::kTruncate);
  ProgressStage(con, 2);

  RecordBytes bytes = EncodeUsageLog(state.log);
  errno = 0;
  ssize_t written = files.WriteAt(fd, bytes.data(), bytes.size(), 0);
  if (written != kRecordSize) {
    int error = written < 0 ? WriteError() : kErrorShortWrite;
    // Give back what a part-written record overwrote.
    if (written > 0) files.WriteAt(fd, old_bytes.data(), static_cast<size_t>(old_length), 0);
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

// TIMELOG.BBS in the current directory: opened and read at start-up, saved
// through the save window. A failed file operation ends the run with the
// "Runtime error" line.
#ifndef BUSYPLOT_USAGELOG_LOG_FILE_H_
#define BUSYPLOT_USAGELOG_LOG_FILE_H_

#include <string>

#include "usagelog/state.h"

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
  kRemove = 9,        // of a log the save made and could not fill
};

constexpr int kErrorShortRead = 100;
constexpr int kErrorShortWrite = 101;
// A save found TIMELOG.BBS leading to another file than at start-up: a link
// that was not there, or a link that no longer leads to the same file. The
// number is Linux's ELOOP, which a link that may not be followed gives too.
constexpr int kErrorNotTheLog = 40;

// Opens the log for reading and writing. When it cannot be opened, is no
// regular file (or link to one), or nobody may write it, shows the
// missing-log window and ends the run with exit 1.
void OpenUsageLog(ProgramState& state);
// Reads the one record and closes the file.
void ReadUsageLog(ProgramState& state);
// Writes the record over the log, with the save window and its progress
// bar; waits for a key at "Press ANY key". Clears GraphChanged.
void SaveUsageLog(ProgramState& state);

// The record a save writes over `on_disk`, the `length` bytes the file
// holds now: the run's record, with every field the run did not change
// taken from the file; the run's record whole when the file holds no whole
// record or another LogStart than at start-up (the board began anew).
UsageLog RecordToSave(const ProgramState& state, const RecordBytes& on_disk, long length);

// "Runtime error NNN at XXXX:XXXX." of an error number and a location.
std::string RuntimeErrorLine(int error, FileOperation operation, int save_number);

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_LOG_FILE_H_

// The log's data of one run and what its rules derive from it: the record,
// Today, DayCount, the scale, the flags and the hours the run changed. Plain
// data, knowing no console, window or file: the run holds those beside it.
#ifndef BUSYPLOT_USAGELOG_LOG_DATA_H_
#define BUSYPLOT_USAGELOG_LOG_DATA_H_

#include <bitset>
#include <cstdint>
#include <string>

#include "usagelog/usage_log.h"

namespace usagelog {

// What the log's name held at the last look of a run that follows the file
// (log_follow.h); a run that does not follow it sees it whole.
enum class FileState : uint8_t {
  kWhole,      // a record (the first 71 bytes of a longer file)
  kShort,      // fewer bytes than a record (cut short, or being written)
  kGone,       // nothing has the name
  kNotTheLog,  // no file a save may write: a link where none was, a link
               // that no longer leads to the same file, or unreadable
  kUnsettled,  // its bytes changed from one read to the next every time
};

struct LogData {
  UsageLog log;
  std::string today;      // DateText, MM-DD-YY
  int16_t day_count = 0;  // days from LogStart to Today
  // DayCount x 60 and DayCount x 3; wider than 16 bits only for a DayCount
  // above 1,092. Without a scale (a DayCount of 0 or below) both are 0.
  uint32_t hour_capacity = 0;
  uint32_t level_unit = 0;
  bool has_scale = false;
  bool graph_changed = false;
  bool values_capped = false;
  // The hours this run changed (a step, or the cap at start-up): a save
  // writes these, and every other field as the file holds it then, so that
  // what a board added meanwhile is kept.
  std::bitset<kHours> hours_changed;
  UsageLog log_as_read;  // the record as read at start-up, before any step back
  // The run follows the file (--follow): every change the file makes is
  // taken in (log_follow.h), and so is the file at a save. The cap is then
  // worked out anew each time rather than being a change of the run.
  bool follows_file = false;
  // While it is not kWhole the record stays as last read whole, and the
  // status line says what a save would do.
  FileState file_state = FileState::kWhole;
};

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_LOG_DATA_H_

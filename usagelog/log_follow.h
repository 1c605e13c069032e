// Following the log while another program (the board) writes it: what a
// read of the file finds, and the run's record merged with what it holds.
#ifndef BUSYPLOT_USAGELOG_LOG_FOLLOW_H_
#define BUSYPLOT_USAGELOG_LOG_FOLLOW_H_

#include "usagelog/file_ops.h"
#include "usagelog/log_data.h"
#include "usagelog/log_file.h"
#include "usagelog/usage_log.h"

namespace usagelog {

struct FileRead {
  FileState state = FileState::kGone;
  UsageLog record;  // when kWhole
};

// How often ReadSettled reads the file before it gives up on two reads in a
// row that agree.
constexpr int kSettleReads = 8;

// Reads the log where start-up found it until two reads in a row find the
// same bytes and the same length, so that a record the board is writing at
// that moment is never taken: a read that lands in the middle of the write
// differs from the next.
FileRead ReadSettled(FileOps& files, const LogPlace& place);

// The run's data once the file holds `on_disk`: the file's record with the
// hours this run changed kept at the run's values and LogStart stepped back
// as at start-up when it is Today; then DayCount, the scale and the cap
// worked out anew (the cap cuts the record as shown, and is no change of
// the run). Today and GraphChanged stay. True when anything drawn from the
// data changed.
bool TakeFileRecord(LogData& data, const UsageLog& on_disk);

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_LOG_FOLLOW_H_

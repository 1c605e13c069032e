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
};

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_LOG_DATA_H_

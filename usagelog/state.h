// The program-wide state of one run, owned by the run and passed by
// reference to every part that reads or changes it.
#ifndef BUSYPLOT_USAGELOG_STATE_H_
#define BUSYPLOT_USAGELOG_STATE_H_

#include <bitset>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "screen/window.h"
#include "usagelog/file_ops.h"
#include "usagelog/usage_log.h"

namespace usagelog {

struct ProgramState {
  ProgramState(console::Console& c, FileOps& f) : console(c), files(f) {}

  console::Console& console;
  FileOps& files;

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
  int save_number = 0;  // saves begun in this run, for the error location
  // The hours this run changed (a step, or the cap at start-up): a save
  // writes these, and every other field as the file holds it then, so that
  // what a board added meanwhile is kept.
  std::bitset<kHours> hours_changed;
  UsageLog log_as_read;  // the record as read at start-up, before any step back
  // Whether TIMELOG.BBS was a symbolic link at start-up, and then the file
  // it led to: a save writes only through a link that was there, and only
  // to that file.
  bool log_via_link = false;
  FileIdentity log_identity;

  screen::Windows windows;  // the open windows, most recent last
  int log_fd = -1;          // TIMELOG.BBS while it is read at start or saved
};

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_STATE_H_

// The dates of the logged period: Today, the step back of a LogStart of
// today, and the day count. A plain calendar: 365 days a year, no leap years,
// two-digit years compared as numbers.
#ifndef BUSYPLOT_USAGELOG_CALENDAR_H_
#define BUSYPLOT_USAGELOG_CALENDAR_H_

#include <cstdint>
#include <string>

#include "usagelog/log_data.h"

namespace usagelog {

// MM-DD-YY of a date of the system clock (the year in full; a clock may
// give any numbers).
std::string DateTextOf(int year, int month, int day);
// Today from the system clock's date.
void BuildToday(LogData& data, int year, int month, int day);
// Moves LogStart back one day when it is the same text as Today.
void StepBackLogStart(LogData& data);
// Days from the start date to the end date.
int16_t CountDays(const std::string& end_date, const std::string& start_date);

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_CALENDAR_H_

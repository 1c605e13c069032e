// The dates of the logged period: Today, the step back of a LogStart of
// today, and the day count. A plain calendar: 365 days a year, no leap years,
// two-digit years compared as numbers.
#ifndef BUSYPLOT_USAGELOG_CALENDAR_H_
#define BUSYPLOT_USAGELOG_CALENDAR_H_

#include <cstdint>
#include <string>

#include "console/console.h"
#include "usagelog/state.h"

namespace usagelog {

// MM-DD-YY of a date.
std::string DateTextOf(const console::Date& date);
// Today from the console's date.
void BuildToday(ProgramState& state);
// Moves LogStart back one day when it is the same text as Today.
void StepBackLogStart(ProgramState& state);
// Days from the start date to the end date.
int16_t CountDays(const std::string& end_date, const std::string& start_date);

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_CALENDAR_H_

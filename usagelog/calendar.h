// The dates of the logged period: Today, the step back of a LogStart of
// today, and the day count. A plain calendar: 365 days a year, no leap years,
// two-digit years compared as numbers.
#ifndef BUSYPLOT_USAGELOG_CALENDAR_H_
#define BUSYPLOT_USAGELOG_CALENDAR_H_

#include <cstdint>
#include <optional>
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
// The ISO 8601 form (CCYY-MM-DD) of the date a date text names, read in
// the year `today_year`: a text of exactly MM-DD-YY, two digits each, that
// is a real date (29 February in leap years only). Its year lies in
// today's century, or in the one before when its two digits are greater
// than today's, as CountDays counts a start year above the end year.
// Nothing for any other text.
std::optional<std::string> IsoDateOfText(const std::string& date_text, int today_year);

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_CALENDAR_H_

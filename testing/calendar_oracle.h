// Test support: the board's calendar worked out the slow, plain way (month
// lengths, the day-by-day count, the step back), as the one oracle that the
// calendar's tests and the fuzz checks compare the program's closed forms
// with. Linked only by tests and fuzz targets.
#ifndef BUSYPLOT_TESTING_CALENDAR_ORACLE_H_
#define BUSYPLOT_TESTING_CALENDAR_ORACLE_H_

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "usagelog/text.h"

namespace usagelog::oracle {

// Every year has 365 days; [0] is month 0, the day before 1 January.
inline constexpr int kMonthLength[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct DateNumbers {
  int64_t month, day, year;
};

// The numbers of a date text as the calendar cuts them: the first 2
// characters, the first 2 of the last 5, the last 2.
inline DateNumbers NumbersOf(const std::string& text) {
  return {TextToNumber(FirstChars(text, 2)), TextToNumber(FirstChars(LastChars(text, 5), 2)),
          TextToNumber(LastChars(text, 2))};
}

// MM-DD-YY of numbers below 100.
inline std::string DateText(int month, int day, int year) {
  auto two = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  return two(month) + "-" + two(day) + "-" + two(year);
}

// The place of a real date on a line of days, by adding up month lengths.
inline int DayNumber(int month, int day, int year) {
  int n = year * 365 + day;
  for (int m = 1; m < month; ++m) n += kMonthLength[m];
  return n;
}

// The count from start to end as the calendar's loops make it, step by
// step: whole years up to 1 January of the end's year, then its months,
// then its days. Nothing where the loops would not end (a start after the
// end) or would reach a month that has no length.
inline std::optional<int64_t> CountStepByStep(DateNumbers start, DateNumbers end) {
  int64_t m = start.month, d = start.day, y = start.year, n = 0;
  if (m < 0 || m > 12) return std::nullopt;
  auto rest_of_month = [](int64_t month, int64_t day) {
    return month == 0 ? 1 : kMonthLength[month] - day + 1;
  };
  while (y != end.year) {
    if (y > end.year) return std::nullopt;  // y only grows
    n += rest_of_month(m, d);
    d = 1;
    if (++m == 13) m = 1, ++y;
    while (m != 1) {
      n += kMonthLength[m];
      if (++m == 13) m = 1, ++y;
    }
  }
  while (m != end.month) {
    if (m > 12) return std::nullopt;  // m only grows
    n += rest_of_month(m, d);
    d = 1;
    ++m;
  }
  if (d > end.day) return std::nullopt;  // d only grows
  return n + (end.day - d);
}

// DayCount wherever the program's rules define it: the step-by-step count;
// a start month outside 0 to 12 as month 0; a start year above the end's
// puts the end a century on; a start later in the same year counts minus
// the days from the end forward to it; held within 16 bits.
inline std::optional<int64_t> ExpectedDayCount(const std::string& end_text,
                                               const std::string& start_text) {
  DateNumbers start = NumbersOf(start_text), end = NumbersOf(end_text);
  if (start.month < 0 || start.month > 12) start.month = 0;
  if (start.year > end.year) end.year += 100;
  std::optional<int64_t> n = CountStepByStep(start, end);
  if (!n && start.year == end.year) {
    std::optional<int64_t> back = CountStepByStep(end, start);
    if (back) n = -*back;
  }
  if (n) n = std::clamp<int64_t>(*n, INT16_MIN, INT16_MAX);
  return n;
}

// The day before a real date (month 1 to 12, day 1 to its length, year 0
// to 99), as the step back of a LogStart equal to Today makes it: the last
// day of the month before from a first, 12-31 of the year before from
// 1 January, year 00 back to 99.
inline std::string SteppedBack(int month, int day, int year) {
  if (day > 1) return DateText(month, day - 1, year);
  if (month > 1) return DateText(month - 1, kMonthLength[month - 1], year);
  return DateText(12, 31, (year + 99) % 100);
}

}  // namespace usagelog::oracle

#endif  // BUSYPLOT_TESTING_CALENDAR_ORACLE_H_

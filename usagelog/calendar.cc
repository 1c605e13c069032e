// The dates of the logged period. Month, day and year are cut from a date
// text by position (first 2, first 2 of the last 5, last 2) and read with
// TextToNumber, so a damaged text reads as other numbers, never as an error.
#include "usagelog/calendar.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "usagelog/text.h"
#include "usagelog/usage_log.h"

namespace usagelog {
namespace {

constexpr int kMonthLength[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days of the year before the first of each month; [13] is the whole year.
constexpr int kDaysBefore[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kDaysPerYear = 365;

struct DateNumbers {
  int32_t month;
  int32_t day;
  int32_t year;
};

DateNumbers NumbersOf(const std::string& date_text) {
  return {TextToNumber(FirstChars(date_text, 2)),
          TextToNumber(FirstChars(LastChars(date_text, 5), 2)),
          TextToNumber(LastChars(date_text, 2))};
}

// A number as at least two digits, "0" in front of a single one.
std::string TwoDigits(long value) {
  std::string text = DecimalText(value);
  return text.size() == 1 ? "0" + text : text;
}

// The place of a date on one line of days, so that the count from one date
// to another is the difference of their places. Day d of a month lies d - 1
// days after its first, for any d. Month 0 is the single day before
// 1 January of its year, whatever its day. Month 13 is January of the next
// year: the day-by-month count reaches it that way from December.
int64_t PlaceOf(int64_t year, int32_t month, int32_t day) {
  if (month == 0) return year * kDaysPerYear - 1;
  return year * kDaysPerYear + kDaysBefore[month] + (day - 1);
}

}  // namespace

std::string DateTextOf(int year, int month, int day) {
  return TwoDigits(month) + "-" + TwoDigits(day) + "-" + LastChars(DecimalText(year), 2);
}

void BuildToday(LogData& data, int year, int month, int day) {
  data.today = DateTextOf(year, month, day);
}

void StepBackLogStart(LogData& data) {
  const std::string log_start = LogStartText(data.log);
  if (log_start != data.today) return;
  const DateNumbers date = NumbersOf(log_start);
  if (date.day > 1) {
    SetLogStartText(data.log, FirstChars(log_start, 3) + TwoDigits(date.day - 1) +
                                   LastChars(log_start, 3));
    return;
  }
  // The first of a month steps back to the last day of the month before, and
  // 1 January to 31 December of the year before (00 to 99), so that the
  // period is one day long. A day below 1 or a month outside 1 to 12 comes
  // only from a clock that gives no real date; the day is still taken as the
  // first, and a month that is no month leaves LogStart as it is.
  if (date.month < 1 || date.month > 12) return;
  if (date.month > 1) {
    const int month = date.month - 1;
    SetLogStartText(data.log, TwoDigits(month) + "-" + TwoDigits(kMonthLength[month]) +
                                   LastChars(log_start, 3));
  } else {
    const int year = ((date.year - 1) % 100 + 100) % 100;
    SetLogStartText(data.log, "12-31-" + TwoDigits(year));
  }
}

// Counts what the day-by-month count of the calendar gives, in closed form:
// no loop depends on the numbers, so any pair of texts is counted at once.
//
// Where that count is not defined, or does not end, it is settled so:
//  - a start month outside 0 to 12 counts like month 0; so does an end month
//    outside 0 to 13 (13 is reached from December, see PlaceOf);
//  - a start year above the end year puts the end in the next century (end
//    year + 100), so that a log begun in 99 and read in 00 is counted on;
//  - a start still after the end gives minus the days from the end forward
//    to the start (a clock standing before the log's start);
//  - the result is held within -32,768 to 32,767: a longer period counts as
//    32,767 days. Below -32,768 cannot come from two-character pieces, and is
//    held there for the same reason.
int16_t CountDays(const std::string& end_date, const std::string& start_date) {
  DateNumbers start = NumbersOf(start_date);
  DateNumbers end = NumbersOf(end_date);
  if (start.month < 0 || start.month > 12) start.month = 0;
  if (end.month < 0 || end.month > 13) end.month = 0;
  int64_t end_year = end.year;
  if (start.year > end_year) end_year += 100;

  int64_t count;
  if (start.year == end_year && start.month == end.month) {
    // Within one month, month 0 included, only the days count.
    count = static_cast<int64_t>(end.day) - start.day;
  } else {
    count = PlaceOf(end_year, end.month, end.day) - PlaceOf(start.year, start.month, start.day);
  }
  return static_cast<int16_t>(std::clamp<int64_t>(count, INT16_MIN, INT16_MAX));
}

std::optional<std::string> IsoDateOfText(const std::string& date_text, int today_year) {
  if (date_text.size() != 8 || date_text[2] != '-' || date_text[5] != '-') return std::nullopt;
  for (const int i : {0, 1, 3, 4, 6, 7})
    if (date_text[i] < '0' || date_text[i] > '9') return std::nullopt;
  auto two = [&](int i) { return (date_text[i] - '0') * 10 + (date_text[i + 1] - '0'); };
  const int month = two(0), day = two(3), year_digits = two(6);
  const int today_digits = (today_year % 100 + 100) % 100;
  int year = today_year - today_digits + year_digits;
  if (year_digits > today_digits) year -= 100;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  if (day > kMonthLength[month] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  if (year < 0 || year > 9999) return std::nullopt;
  char iso[16];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", year, month, day);
  return std::string(iso);
}

}  // namespace usagelog

#include "usagelog/calendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "testing/calendar_oracle.h"
#include "usagelog/log_data.h"
#include "usagelog/text.h"
#include "usagelog/usage_log.h"

namespace usagelog {
namespace {

using oracle::DateText;
using oracle::kMonthLength;

TEST(CalendarTest, BuildTodayWritesMonthDayAndTwoDigitYear) {
  struct Case {
    struct {
      int year, month, day;
    } date;
    std::string today;
  };
  const Case cases[] = {
      {{1991, 7, 5}, "07-05-91"},
      {{2000, 1, 1}, "01-01-00"},
      {{2007, 12, 31}, "12-31-07"},
      {{1990, 10, 15}, "10-15-90"},
  };
  for (const Case& c : cases) {
    LogData state;
    BuildToday(state, c.date.year, c.date.month, c.date.day);
    EXPECT_EQ(state.today, c.today) << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
}

// LogStart and Today as the run has them after start-up: stepped back, then
// counted.
TEST(CalendarTest, StepBackLogStartThenCountDays) {
  struct Case {
    std::string log_start;
    std::string today;
    std::string stepped;  // LogStart afterwards
    int day_count;
  };
  const Case cases[] = {
      {"10-15-90", "10-15-90", "10-14-90", 1},
      {"10-10-90", "10-10-90", "10-09-90", 1},
      {"10-14-90", "10-15-90", "10-14-90", 1},   // not today: left alone
      {"10/15/90", "10-15-90", "10/15/90", 0},   // other text, same numbers
      {"03-01-90", "03-01-90", "02-28-90", 1},   // first of the month
      {"08-01-91", "08-01-91", "07-31-91", 1},
      {"05-01-91", "05-01-91", "04-30-91", 1},
      {"01-01-90", "01-01-90", "12-31-89", 1},   // first of the year
      {"01-01-00", "01-01-00", "12-31-99", 1},   // 00 steps back to 99
      {"01-01-10", "01-01-10", "12-31-09", 1},
      {"", "10-15-90", "", 32767},               // empty: all numbers 0
  };
  for (const Case& c : cases) {
    LogData state;
    SetLogStartText(state.log, c.log_start);
    state.today = c.today;
    StepBackLogStart(state);
    EXPECT_EQ(LogStartText(state.log), c.stepped) << c.log_start << " on " << c.today;
    EXPECT_EQ(CountDays(state.today, LogStartText(state.log)), c.day_count)
        << c.log_start << " on " << c.today;
  }
}

// Every real date of a few years, LogStart equal to Today: the day before,
// and a period of one day.
TEST(CalendarTest, StepBackOfEveryDayIsTheDayBefore) {
  for (int year : {0, 1, 90, 99}) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= kMonthLength[month]; ++day) {
        const std::string today = DateText(month, day, year);
        LogData state;
        SetLogStartText(state.log, today);
        state.today = today;
        StepBackLogStart(state);
        ASSERT_EQ(LogStartText(state.log), oracle::SteppedBack(month, day, year)) << today;
        ASSERT_EQ(CountDays(today, LogStartText(state.log)), 1) << today;
      }
    }
  }
}

TEST(CalendarTest, StepBackKeepsTheBytesBehindTheText) {
  LogData state;
  SetLogStartText(state.log, "10-15-90");
  state.today = "10-15-90";
  const UsageLog before = state.log;
  StepBackLogStart(state);
  UsageLog expected = before;
  expected.log_start_chars[4] = '4';
  EXPECT_EQ(state.log, expected);
}

TEST(CalendarTest, CountDays) {
  struct Case {
    std::string end;
    std::string start;
    int days;
  };
  const Case cases[] = {
      {"10-15-90", "10-01-90", 14},
      {"03-01-88", "02-28-88", 1},    // no 29 February
      {"01-01-90", "01-01-89", 365},
      {"01-05-90", "12-20-89", 16},
      {"01-01-90", "12-31-89", 1},
      {"12-31-90", "01-01-90", 364},
      {"10-15-92", "10-15-89", 1095},
      {"10-15-90", "10-15-90", 0},
      {"01-10-90", "AB-05-90", 10},   // month 0: one day before 1 January
      {"10-15-90", "10-XX-90", 15},   // day 0
      {"10-15-90", "1-15-90", 288},   // "1-" reads as month 0
      {"11-05-90", "10-40-90", -4},   // day 40 is 39 days after the first
      {"01-00-91", "12-31-90", 0},    // day 0 of January is 31 December
      {"13-05-90", "12-31-90", 5},    // month 13 is reached from December
      // A start year above the end year: the end lies in the next century.
      {"01-01-00", "12-31-99", 1},
      {"01-01-26", "01-01-95", 31 * 365},
      {"03-10-00", "03-01-99", 374},
      // A start later in the same year: minus the days forward to it.
      {"10-10-90", "10-15-90", -5},
      {"03-01-90", "04-01-90", -31},
      {"01-01-90", "12-31-90", -364},
      {"AB-05-90", "01-03-90", -3},   // end in month 0, the day before 1 January
      // A start month outside 0 to 12 counts like month 0.
      {"01-05-90", "13-01-90", 5},
      {"01-05-90", "99-20-90", 5},
      {"01-05-90", "-1-01-90", 5},
      {"01-05-91", "13-01-90", 370},
      // More than 32,767 days is held at 32,767.
      {"10-15-90", "", 32767},
      {"01-01-99", "00-00-00", 32767},
      {"10-08-89", "00-00-00", 32766},
      {"10-09-89", "00-00-00", 32767},
      {"10-10-89", "00-00-00", 32767},
      {"99-99-99", "-9-99--9", 32767},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountDays(c.end, c.start), c.days)
        << "CountDays(\"" << c.end << "\", \"" << c.start << "\")";
  }
}

// For real dates in order the count is the difference of plain day numbers,
// held at 32,767.
TEST(CalendarTest, CountDaysOfRealDatesIsTheDayNumberDifference) {
  std::mt19937 random(1990);
  auto random_int = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  for (int i = 0; i < 20000; ++i) {
    int month[2], day[2], year[2], number[2];
    for (int k = 0; k < 2; ++k) {
      year[k] = random_int(0, 99);
      month[k] = random_int(1, 12);
      day[k] = random_int(1, kMonthLength[month[k]]);
      number[k] = oracle::DayNumber(month[k], day[k], year[k]);
    }
    if (i % 4 == 0) {  // many pairs in one year, and in one month
      year[1] = year[0];
      if (i % 8 == 0) month[1] = month[0];
      day[1] = random_int(1, kMonthLength[month[1]]);
      number[1] = oracle::DayNumber(month[1], day[1], year[1]);
    }
    const int start = number[0] <= number[1] ? 0 : 1;
    const int end = 1 - start;
    const std::string end_text = DateText(month[end], day[end], year[end]);
    const std::string start_text = DateText(month[start], day[start], year[start]);
    EXPECT_EQ(CountDays(end_text, start_text), std::min(number[end] - number[start], 32767))
        << "CountDays(\"" << end_text << "\", \"" << start_text << "\")";
  }
}

// Month 0 and day numbers beyond the month are counted as the step-by-step
// count does.
TEST(CalendarTest, CountDaysMatchesTheStepByStepCount) {
  std::mt19937 random(1091);
  auto random_int = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  int checked = 0;
  while (checked < 5000) {
    const int y = random_int(0, 99), m = random_int(0, 12), d = random_int(0, 45);
    const int Y = random_int(y, std::min(99, y + 3)), M = random_int(1, 12), D = random_int(0, 45);
    const bool in_order = y < Y || (y == Y && (m < M || (m == M && d <= D)));
    const int day_loop_start = (y == Y && m == M) ? d : 1;
    if (!in_order || D < day_loop_start) continue;
    const std::string end_text = DateText(M, D, Y);
    const std::string start_text = DateText(m, d, y);
    const std::optional<int64_t> steps = oracle::CountStepByStep({m, d, y}, {M, D, Y});
    ASSERT_TRUE(steps.has_value()) << start_text << " to " << end_text;
    ASSERT_EQ(CountDays(end_text, start_text), *steps)
        << "CountDays(\"" << end_text << "\", \"" << start_text << "\")";
    ++checked;
  }
}

// Any bytes, any lengths, and the extreme numbers a piece can give: the
// count returns, and a date counted to itself is 0 days.
TEST(CalendarTest, CountDaysEndsForAnyTexts) {
  const std::string pieces[] = {"$8000", "$FFFF", "$7F", "-9", "99", "$F", "00",
                                "-",     "$",     "  ",  "+1", "13", "-1", "\xff"};
  std::mt19937 random(7);
  auto random_text = [&random, &pieces]() {
    std::string text;
    if (random() % 2 == 0) {
      const size_t length = random() % 12;
      for (size_t i = 0; i < length; ++i) text += static_cast<char>(random() % 256);
    } else {
      const size_t count = random() % 5;
      for (size_t i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    }
    return text;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string end = random_text();
    const std::string start = random_text();
    (void)CountDays(end, start);
    const int16_t month = TextToNumber(FirstChars(end, 2));
    if (month >= 0 && month <= 12) {
      EXPECT_EQ(CountDays(end, end), 0) << '"' << end << '"';
    }
  }
}

TEST(CalendarTest, IsoDateOfTextTakesTheCenturyAsTheDayCountDoes) {
  const struct {
    std::string text;
    int today_year;
    std::optional<std::string> want;
  } cases[] = {
      {"10-01-90", 1990, "1990-10-01"},
      {"10-20-90", 1990, "1990-10-20"},  // later in this year
      {"12-31-99", 2000, "1999-12-31"},  // the century before
      {"06-15-95", 2026, "1995-06-15"},
      {"01-01-26", 2026, "2026-01-01"},
      {"02-29-24", 2026, "2024-02-29"},
      {"02-29-00", 2001, "2000-02-29"},  // 2000 is a leap year
      {"02-29-26", 2026, std::nullopt},
      {"02-29-00", 1999, std::nullopt},  // 1900 is none
      {"04-31-90", 1990, std::nullopt},
      {"13-01-90", 1990, std::nullopt},
      {"00-10-90", 1990, std::nullopt},
      {"10-00-90", 1990, std::nullopt},
      {"10-01-9", 1990, std::nullopt},
      {"10-01-901", 1990, std::nullopt},
      {"10/01/90", 1990, std::nullopt},
      {" 1-01-90", 1990, std::nullopt},
      {"+1-01-90", 1990, std::nullopt},
      {"1\"\\\x01\x82-9", 1990, std::nullopt},
      {"", 1990, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(IsoDateOfText(c.text, c.today_year), c.want) << c.text;
}

}  // namespace
}  // namespace usagelog

// The start-up computation and the graph screen on any record and any date.
#include <algorithm>
#include <optional>
#include <string>

#include "testing/memory_console.h"
#include "display/graph.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_input.h"
#include "usagelog/calendar.h"
#include "testing/calendar_oracle.h"
#include "posix/file_ops_posix.h"
#include "usagelog/scale.h"
#include "usagelog/text.h"
#include "usagelog/usage_log.h"

namespace fuzz {
namespace {

using console::Cell;
using console::MemoryConsole;
using usagelog::LogData;

using usagelog::oracle::ExpectedDayCount;

// Only the ranges are tested, so February 30 passes too. The result decides whether CheckStartUp
// tests the form of Today and the step back; other dates skip those two checks.
bool IsRealDate(const console::Date& d) {
  return d.year >= 10 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
}

// The last column each row of the graph screen may use; beyond it the
// cells stay as the clear left them.
int LastColumnOfRow(int row) {
  // The last bar starts at column 5 + 3 * 23 = 74 and is two cells wide, which gives the 75 of the
  // ordinary rows.
  if (row == 1 || row == 25) return 79;
  if (row == 24) return 45;
  return 75;
}

void CheckScreen(const MemoryConsole& con, const LogData& state, int selected,
                 const std::string& where) {
  // A cell counts as untouched only if its attribute is the normal one as well, so a coloured
  // space past the limit is caught.
  const Cell blank{' ', console::kNormalAttribute};
  for (int row = 1; row <= console::kRows; ++row)
    for (int column = LastColumnOfRow(row) + 1; column <= console::kColumns; ++column)
      FUZZ_REQUIRE(con.GetCell(column, row) == blank,
              where + ": drawn outside the graph's layout at column " + std::to_string(column) +
                  ", row " + std::to_string(row) + "\n" + con.Dump());
  const console::Cursor& cursor = con.cursor();
  // A cursor still marked as at its start position has no column and row to hold to the screen's
  // bounds.
  FUZZ_REQUIRE(cursor.start_position ||
              (cursor.column >= 1 && cursor.column <= console::kColumns && cursor.row >= 1 &&
               cursor.row <= console::kRows),
          where + ": cursor off the screen");

  const std::string days = "(" + usagelog::DecimalText(state.day_count) + " days)";
  FUZZ_REQUIRE(con.TextAt(66, 1, static_cast<int>(days.size())) == days,
          where + ": title does not show " + days + "\n" + con.DumpRow(1));

  for (int hour = 0; hour < usagelog::kHours; ++hour) {
    const int level = usagelog::BarLevel(state, hour);
    // Each bar is two columns wide with one column between bars: hour 0 takes columns 5 and 6,
    // hour 1 columns 8 and 9. Columns and rows count from 1.
    const int x = 5 + 3 * hour;
    // With selected at -1 no hour matches, so all bars must have the ordinary colour.
    const uint8_t attribute =
        console::Attribute(hour == selected ? display::kSelectedBarColour : display::kBarColour, 0);
    const int shown = std::clamp(level, 0, 20);
    for (int row = 2; row <= 21; ++row) {
      const Cell a = con.GetCell(x, row), b = con.GetCell(x + 1, row);
      FUZZ_REQUIRE(a.attribute == attribute && b.attribute == attribute,
              where + ": bar " + std::to_string(hour) + " in the wrong colour");
      const bool filled = a.character == 0xDB && b.character == 0xDB;
      // Bars grow upwards from row 21: level 10 fills rows 12 to 21, level 20 fills rows 2 to 21,
      // and level 0 asks for row 22 or below, so nothing is filled. A half-filled pair of cells
      // counts as empty here.
      FUZZ_REQUIRE(filled == (row >= 22 - shown),
              where + ": bar " + std::to_string(hour) + " at level " + std::to_string(level) +
                  (filled ? " filled" : " empty") + " on row " + std::to_string(row) + "\n" +
                  con.Dump());
    }
    const bool floor_mark = con.TextAt(x, 21, 2) == "__";
    // The mark shares row 21 with the lowest step of the bar, so it must be there exactly when the
    // bar has no step.
    FUZZ_REQUIRE(floor_mark == (level < 1), where + ": floor mark of bar " + std::to_string(hour));
  }
}

// One step of one level on the log's data, and what it must do.
void CheckStep(LogData& state, int index, bool up, const std::string& where) {
  const std::string name = where + (up ? ": StepBarUp(" : ": StepBarDown(") + std::to_string(index) + ")";
  // The step changes the state in place, so the log and the flag are copied first to compare with
  // afterwards.
  const usagelog::UsageLog before = state.log;
  const bool changed_before = state.graph_changed;
  const usagelog::StepResult step = up ? usagelog::StepBarUp(state, index) : usagelog::StepBarDown(state, index);
  const bool refused = step == usagelog::StepResult::kRefused;

  // This case returns before the index is used on hour_minutes below, which has no entry for -1 or
  // 24.
  if (index < 0 || index >= usagelog::kHours) {
    FUZZ_REQUIRE(step == usagelog::StepResult::kOffTheBars, name + ": a step off the bars was taken or refused");
    FUZZ_REQUIRE(state.log == before && state.graph_changed == changed_before,
            name + ": a step off the bars changed the state");
    return;
  }
  usagelog::UsageLog expected = before;
  if (state.has_scale) {
    LogData probe = state;  // the level as it was before the step
    probe.log = before;
    // 64 bits keep the target from wrapping: a step down from level 0 gives a negative number, and
    // a large level_unit does not overflow.
    const int64_t level = usagelog::BarLevel(probe, index);
    const int64_t target = (up ? level + 1 : level - 1) * state.level_unit;
    // A step up must also fit the record's 16-bit value. With 1100 days a level is 3300 minutes,
    // so level 19 is 62700, but level 20 would be 66000 and the step must be refused. A step down
    // needs at least level 1.
    const bool allowed = up ? level < 20 && target <= UINT16_MAX : level >= 1;
    if (allowed) expected.hour_minutes[index] = static_cast<uint16_t>(target);
    FUZZ_REQUIRE(refused == !allowed, name + ": step " + (refused ? "refused" : "not refused") +
                                     " at level " + std::to_string(level));
    // The flag stays set once it is set: a refused step must neither raise nor clear it.
    FUZZ_REQUIRE(state.graph_changed == (allowed || changed_before), name + ": GraphChanged");
  } else {
    FUZZ_REQUIRE(refused, name + ": a step without a scale was not refused");
    FUZZ_REQUIRE(state.graph_changed == changed_before, name + ": GraphChanged without a scale");
  }
  // The whole log is compared, so a step that touched another hour, LogStart or the tail fails as
  // well.
  FUZZ_REQUIRE(state.log == expected,
          name + ": value " + std::to_string(state.log.hour_minutes[index]) + ", expected " +
              std::to_string(expected.hour_minutes[index]));
}

}  // namespace

void CheckStartUp(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  usagelog::RecordBytes record = in.Record();
  const FuzzDate date = ReadDate(in);
  // The remainder 0 to 25, less 1, gives -1 to 24: all 24 hours and one index past each end.
  const int up_index = in.Byte() % 26 - 1;  // -1 and 24 lie off the bars
  const int down_index = in.Byte() % 26 - 1;
  const int selected = in.Byte() % usagelog::kHours;

  const std::string where = "record " + Hex(record.data(), record.size()) + ", date " +
                            DescribeDate(date.date);
  // The date is written into the record before anything decodes it for the run, so that the loaded
  // LogStart can equal Today and the step back is reached.
  if (date.log_start_today) {
    usagelog::UsageLog log = usagelog::DecodeUsageLog(record);
    usagelog::SetLogStartText(log, usagelog::DateTextOf(date.date.year, date.date.month, date.date.day));
    record = usagelog::EncodeUsageLog(log);
  }
  // Later checks compare decoded logs, so decoding must first be shown to lose nothing of the
  // bytes.
  FUZZ_REQUIRE(usagelog::EncodeUsageLog(usagelog::DecodeUsageLog(record)) == record,
          where + ": the record does not encode back to its bytes");

  MemoryConsole con;
  con.SetToday(date.date);
  posix::PosixFileOps files;  // never called
  app::Run run(con, files);
  // A decoding of its own, untouched by ComputeStartUp, is the reference for what start-up may
  // change: LogStart and the hours.
  const usagelog::UsageLog loaded = usagelog::DecodeUsageLog(record);
  ComputeStartUp(run, record);
  LogData& state = run.data;

  // Today.
  if (IsRealDate(date.date)) {
    const std::string& t = state.today;
    // The size is tested first, so a shorter text is not indexed past its end. The form is two
    // digits, a dash, two digits, a dash, two digits, as in 10-15-90.
    bool form = t.size() == 8 && t[2] == '-' && t[5] == '-';
    for (int i : {0, 1, 3, 4, 6, 7}) form = form && t.size() == 8 && t[i] >= '0' && t[i] <= '9';
    FUZZ_REQUIRE(form, where + ": Today is \"" + t + "\"");
  }

  // The step back and the count.
  const std::string loaded_start = usagelog::LogStartText(loaded);
  const std::string start = usagelog::LogStartText(state.log);
  // LogStart may change only if it equals Today. Otherwise its stored length and characters must
  // both be as loaded.
  if (loaded_start != state.today) {
    FUZZ_REQUIRE(state.log.log_start_length == loaded.log_start_length &&
                state.log.log_start_chars == loaded.log_start_chars,
            where + ": LogStart changed though it is not Today");
  } else if (IsRealDate(date.date)) {
    const usagelog::oracle::DateNumbers today = usagelog::oracle::NumbersOf(state.today);
    const std::string day_before = usagelog::oracle::SteppedBack(
        static_cast<int>(today.month), static_cast<int>(today.day), static_cast<int>(today.year));
    FUZZ_REQUIRE(start == day_before,
                 where + ": LogStart of Today stepped back to \"" + start + "\", not \"" + day_before + "\"");
    // After the step back the log covers one day, so there is a scale: capacity 60 and level unit
    // 3.
    FUZZ_REQUIRE(state.day_count == 1, where + ": LogStart of Today stepped back to \"" + start +
                                      "\", DayCount " + std::to_string(state.day_count));
  }
  // The count is taken from LogStart after any step back. When the oracle gives no value for the
  // two texts, the count is not compared.
  const std::optional<int64_t> expected_count = ExpectedDayCount(state.today, start);
  if (expected_count)
    FUZZ_REQUIRE(state.day_count == *expected_count,
            where + ": CountDays(\"" + state.today + "\", \"" + start + "\") is " +
                std::to_string(state.day_count) + ", the loops give " +
                std::to_string(*expected_count));

  // The scale and the capping.
  const int dc = state.day_count;
  if (dc >= 1) {
    // The count is converted before the multiplication, so a huge count wraps as unsigned
    // arithmetic instead of overflowing an int. 14 days give 840 and 42.
    FUZZ_REQUIRE(state.has_scale && state.hour_capacity == static_cast<uint32_t>(dc) * 60 &&
                state.level_unit == static_cast<uint32_t>(dc) * 3,
            where + ": scale of DayCount " + std::to_string(dc));
  } else {
    FUZZ_REQUIRE(!state.has_scale, where + ": a scale for DayCount " + std::to_string(dc));
  }
  bool any_cut = false;
  for (int h = 0; h < usagelog::kHours; ++h) {
    const uint32_t was = loaded.hour_minutes[h];
    // With a capacity of 840 a loaded 65535 must become 840, while a loaded 840 stays and does not
    // count as cut. Without a scale the values stay as loaded.
    const uint32_t want = state.has_scale ? std::min(was, state.hour_capacity) : was;
    any_cut = any_cut || want != was;
    FUZZ_REQUIRE(state.log.hour_minutes[h] == want,
            where + ": hour " + std::to_string(h) + " holds " +
                std::to_string(state.log.hour_minutes[h]) + " after the capping, expected " +
                std::to_string(want));
  }
  FUZZ_REQUIRE(state.values_capped == any_cut, where + ": ValuesCapped");
  FUZZ_REQUIRE(state.log.tail_words == loaded.tail_words, where + ": TailWords changed");
  FUZZ_REQUIRE(!state.graph_changed, where + ": GraphChanged set at start-up");

  // The lambda refers to the state itself, so the second call sees the values left by the steps.
  auto check_levels = [&](const std::string& when) {
    for (int h = 0; h < usagelog::kHours; ++h) {
      const int level = usagelog::BarLevel(state, h);
      FUZZ_REQUIRE(level >= 0 && level <= 20, where + when + ": BarLevel(" + std::to_string(h) + ") is " +
                            std::to_string(level) + " with DayCount " + std::to_string(dc));
      if (!state.has_scale) FUZZ_REQUIRE(level == 0, where + when + ": a level without a scale");
    }
  };
  check_levels("");
  // Both steps work on the same state. If the indices are equal, the step down starts from the
  // result of the step up.
  CheckStep(state, up_index, true, where);
  CheckStep(state, down_index, false, where);
  check_levels(" after the steps");

  // The graph screen as start-up and edit mode draw it.
  display::DrawGraphFrame(con, state);
  display::DrawStatusLine(con, state);
  for (int h = 0; h < usagelog::kHours; ++h) display::DrawBar(con, state, h, display::kBarColour);
  CheckScreen(con, state, -1, where + ", graph");
  // Edit mode is drawn over the finished graph without a new frame, so the check also covers what
  // was left from the first drawing. One bar changes colour; the others must keep theirs.
  display::DrawEditStatusLine(con, state);
  display::DrawBar(con, state, selected, display::kSelectedBarColour);
  display::HighlightHourLabel(con, selected);
  CheckScreen(con, state, selected, where + ", edit mode");
}

}  // namespace fuzz

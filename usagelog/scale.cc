// The usage scale: HourCapacity minutes are 100 per cent of one hour over
// the period, and one bar level of 5 per cent is LevelUnit minutes.
#include "usagelog/scale.h"

#include <cstdint>

#include "usagelog/usage_log.h"

namespace usagelog {
namespace {

constexpr int kTopLevel = 20;
constexpr uint32_t kLargestValue = UINT16_MAX;  // what an hour value can hold

bool IsHour(int hour) { return hour >= 0 && hour < kHours; }

}  // namespace

// A DayCount of 1 to 1,092 gives a capacity of at most 65,520, which the
// record's 16-bit values can reach and exceed. A longer period gets the same
// rules in wider arithmetic: its capacity lies above every 16-bit value, so
// nothing is capped. A DayCount of 0 or below has no scale at all.
void SetUpScale(LogData& data) {
  if (data.day_count <= 0) {
    data.has_scale = false;
    data.hour_capacity = 0;
    data.level_unit = 0;
    return;
  }
  data.has_scale = true;
  data.hour_capacity = static_cast<uint32_t>(data.day_count) * 60;
  data.level_unit = data.hour_capacity / kTopLevel;
}

// Leaves GraphChanged alone: cut values reach the file only with a save made
// for another reason. A run that follows the file cuts its values again at
// every change and every save, so the cut is no change of the run there.
void CapHourValues(LogData& data) {
  if (!data.has_scale) return;
  for (int hour = 0; hour < kHours; ++hour) {
    uint16_t& minutes = data.log.hour_minutes[hour];
    if (minutes > data.hour_capacity) {
      minutes = static_cast<uint16_t>(data.hour_capacity);
      data.values_capped = true;
      if (!data.follows_file) data.hours_changed.set(hour);
    }
  }
}

int16_t BarLevel(const LogData& data, int hour) {
  if (!data.has_scale || data.level_unit == 0 || !IsHour(hour)) return 0;
  return static_cast<int16_t>(data.log.hour_minutes[hour] / data.level_unit);
}

// A step stores the new level times LevelUnit, so a value between two levels
// lands on a level measured from the one it had.
StepResult StepBarUp(LogData& data, int index) {
  if (!IsHour(index)) return StepResult::kOffTheBars;
  if (!data.has_scale) return StepResult::kRefused;
  const int16_t level = BarLevel(data, index);
  // The product stays below 2^32: the level is at most 19 here and LevelUnit
  // at most 3 x 32,767.
  const uint32_t minutes = level < kTopLevel
                               ? static_cast<uint32_t>(level + 1) * data.level_unit
                               : kLargestValue + 1;
  if (minutes > kLargestValue) return StepResult::kRefused;  // at the top, or beyond a value
  data.log.hour_minutes[index] = static_cast<uint16_t>(minutes);
  data.hours_changed.set(index);
  data.graph_changed = true;
  return StepResult::kStepped;
}

StepResult StepBarDown(LogData& data, int index) {
  if (!IsHour(index)) return StepResult::kOffTheBars;
  const int16_t level = BarLevel(data, index);
  if (!data.has_scale || level < 1) return StepResult::kRefused;
  const uint32_t minutes = static_cast<uint32_t>(level - 1) * data.level_unit;
  data.log.hour_minutes[index] = static_cast<uint16_t>(minutes);
  data.hours_changed.set(index);
  data.graph_changed = true;
  return StepResult::kStepped;
}

}  // namespace usagelog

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
void SetUpScale(ProgramState& state) {
  if (state.day_count <= 0) {
    state.has_scale = false;
    state.hour_capacity = 0;
    state.level_unit = 0;
    return;
  }
  state.has_scale = true;
  state.hour_capacity = static_cast<uint32_t>(state.day_count) * 60;
  state.level_unit = state.hour_capacity / kTopLevel;
}

// Leaves GraphChanged alone: cut values reach the file only with a save made
// for another reason.
void CapHourValues(ProgramState& state) {
  if (!state.has_scale) return;
  for (int hour = 0; hour < kHours; ++hour) {
    uint16_t& minutes = state.log.hour_minutes[hour];
    if (minutes > state.hour_capacity) {
      minutes = static_cast<uint16_t>(state.hour_capacity);
      state.values_capped = true;
      state.hours_changed.set(hour);
    }
  }
}

int16_t BarLevel(const ProgramState& state, int hour) {
  if (!state.has_scale || state.level_unit == 0 || !IsHour(hour)) return 0;
  return static_cast<int16_t>(state.log.hour_minutes[hour] / state.level_unit);
}

// A step stores the new level times LevelUnit, so a value between two levels
// lands on a level measured from the one it had.
void StepBarUp(ProgramState& state, int index) {
  if (!IsHour(index)) return;
  if (!state.has_scale) {
    RefusalTone(state.console);
    return;
  }
  const int16_t level = BarLevel(state, index);
  // The product stays below 2^32: the level is at most 19 here and LevelUnit
  // at most 3 x 32,767.
  const uint32_t minutes = level < kTopLevel
                               ? static_cast<uint32_t>(level + 1) * state.level_unit
                               : kLargestValue + 1;
  if (minutes > kLargestValue) {  // at the top, or beyond what a value holds
    RefusalTone(state.console);
    return;
  }
  state.log.hour_minutes[index] = static_cast<uint16_t>(minutes);
  state.hours_changed.set(index);
  state.graph_changed = true;
}

void StepBarDown(ProgramState& state, int index) {
  if (!IsHour(index)) return;
  const int16_t level = BarLevel(state, index);
  if (!state.has_scale || level < 1) {
    RefusalTone(state.console);
    return;
  }
  const uint32_t minutes = static_cast<uint32_t>(level - 1) * state.level_unit;
  state.log.hour_minutes[index] = static_cast<uint16_t>(minutes);
  state.hours_changed.set(index);
  state.graph_changed = true;
}

void RefusalTone(console::Console& console) { console.Tone(100, 50); }

}  // namespace usagelog

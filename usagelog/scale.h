// The scale that turns minutes into bar levels of 5 per cent, and the steps
// of one level that edit mode makes.
#ifndef BUSYPLOT_USAGELOG_SCALE_H_
#define BUSYPLOT_USAGELOG_SCALE_H_

#include <cstdint>

#include "usagelog/log_data.h"

namespace usagelog {

// HourCapacity and LevelUnit from DayCount.
void SetUpScale(LogData& data);
// Cuts every hour value above HourCapacity down to it.
void CapHourValues(LogData& data);
// The level 0..20 of an hour; 0 without a scale.
int16_t BarLevel(const LogData& data, int hour);

enum class StepResult {
  kStepped,
  kRefused,     // at the top or bottom, or without a scale: nothing changed
  kOffTheBars,  // no hour of that index: nothing changed, nothing refused
};
// One level up or down.
StepResult StepBarUp(LogData& data, int index);
StepResult StepBarDown(LogData& data, int index);

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_SCALE_H_

// The scale that turns minutes into bar levels of 5 per cent, and the steps
// of one level that edit mode makes.
#ifndef BUSYPLOT_USAGELOG_SCALE_H_
#define BUSYPLOT_USAGELOG_SCALE_H_

#include <cstdint>

#include "console/console.h"
#include "usagelog/state.h"

namespace usagelog {

// HourCapacity and LevelUnit from DayCount.
void SetUpScale(ProgramState& state);
// Cuts every hour value above HourCapacity down to it.
void CapHourValues(ProgramState& state);
// The level 0..20 of an hour; 0 without a scale.
int16_t BarLevel(const ProgramState& state, int hour);
// One level up or down; refused with RefusalTone at the top or bottom.
void StepBarUp(ProgramState& state, int index);
void StepBarDown(ProgramState& state, int index);
// 100 Hz for 50 ms.
void RefusalTone(console::Console& console);

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_SCALE_H_

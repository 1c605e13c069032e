// The figures of each hour that the prints give as numbers: the JSON print
// and the HTML page's table read the same ones.
#ifndef BUSYPLOT_PRINT_HOUR_FIGURES_H_
#define BUSYPLOT_PRINT_HOUR_FIGURES_H_

#include <array>

#include "usagelog/log_data.h"
#include "usagelog/usage_log.h"

namespace print {

struct HourFigure {
  int minutes;  // as the log holds them, before any cap
  int percent;  // the bar's height: 5 per level
};
using HourFigures = std::array<HourFigure, usagelog::kHours>;

// The 24 hours of `data` after start-up, by hour from midnight.
HourFigures FiguresOf(const usagelog::LogData& data);

}  // namespace print

#endif  // BUSYPLOT_PRINT_HOUR_FIGURES_H_

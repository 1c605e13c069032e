// Each hour's minutes and per cent, as the numbers of the prints.
#include "print/hour_figures.h"

#include "usagelog/scale.h"

namespace print {

HourFigures FiguresOf(const usagelog::LogData& data) {
  HourFigures hours{};
  // After start-up's capping every level lies within 0..20, as drawn.
  for (int h = 0; h < usagelog::kHours; ++h)
    hours[h] = {data.log_as_read.hour_minutes[h], 5 * usagelog::BarLevel(data, h)};
  return hours;
}

}  // namespace print

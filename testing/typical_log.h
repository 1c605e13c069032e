// The record of the typical run that the tests of the whole program share:
// started 10-01-90 and read on 10-15-90 (14 days, LevelUnit 42), hour 0 at
// 420 minutes (level 10), hour 1 empty, hour 2 at level 1, hour 3 at 19,
// hour 4 full, and tail words that must come back as they were.
#ifndef BUSYPLOT_TESTING_TYPICAL_LOG_H_
#define BUSYPLOT_TESTING_TYPICAL_LOG_H_

#include <cstdint>
#include <vector>

#include "usagelog/usage_log.h"

namespace usagelog {

inline std::vector<uint8_t> TypicalLog() {
  UsageLog log;
  SetLogStartText(log, "10-01-90");
  log.hour_minutes[0] = 420;
  log.hour_minutes[2] = 42;
  log.hour_minutes[3] = 798;
  log.hour_minutes[4] = 840;
  log.tail_words = {1, 2, 3, 4, 5, 6, 65535};
  const RecordBytes bytes = EncodeUsageLog(log);
  return {bytes.begin(), bytes.end()};
}

}  // namespace usagelog

#endif  // BUSYPLOT_TESTING_TYPICAL_LOG_H_

// Writes a sample TIMELOG.BBS: a log started some days before today, with
// the minutes of a board that is busiest in the evening and quiet at dawn.
//   make_sample_log FILE [DAYS]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "usagelog/usage_log.h"

namespace {

// Busy minutes in an average day for each hour, midnight first.
constexpr int kDailyProfile[24] = {38, 31, 22, 12, 6, 4, 7, 13, 18, 21, 24, 27,
                                   30, 29, 26, 28, 33, 39, 45, 51, 56, 58, 53, 46};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FILE [DAYS]\n", argv[0]);
    return 2;
  }
  int days = argc == 3 ? std::atoi(argv[2]) : 14;
  if (days < 1 || days > 1000) {
    std::fprintf(stderr, "%s: DAYS must be 1 to 1000\n", argv[0]);
    return 2;
  }
  std::time_t start = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &start);
#else
  localtime_r(&start, &tm);
#endif
  char date[48];
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);

  usagelog::UsageLog log;
  usagelog::SetLogStartText(log, date);
  for (int h = 0; h < usagelog::kHours; ++h) {
    // A little spread from day to day, the same for every run.
    int minutes = kDailyProfile[h] * days + (h * 37 % 11) * days / 4;
    log.hour_minutes[h] = static_cast<uint16_t>(minutes > 60 * days ? 60 * days : minutes);
  }
  usagelog::RecordBytes bytes = usagelog::EncodeUsageLog(log);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}

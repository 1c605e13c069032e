// The UsageLog record of TIMELOG.BBS: 71 bytes, encoded and decoded field by
// field at its offsets, 16-bit numbers little-endian.
#ifndef BUSYPLOT_USAGELOG_USAGE_LOG_H_
#define BUSYPLOT_USAGELOG_USAGE_LOG_H_

#include <array>
#include <cstdint>
#include <string>

namespace usagelog {

constexpr int kRecordSize = 71;
constexpr int kHours = 24;
constexpr int kTailWords = 7;
constexpr int kLogStartSize = 8;  // declared length of the LogStart text

constexpr int kLogStartOffset = 0;    // length byte, then 8 character bytes
constexpr int kHourMinutesOffset = 9;
constexpr int kTailWordsOffset = 57;

using RecordBytes = std::array<uint8_t, kRecordSize>;

struct UsageLog {
  uint8_t log_start_length = 0;
  // All 8 bytes are kept, those behind the length too, so that a save gives
  // back every byte that nothing changed.
  std::array<uint8_t, kLogStartSize> log_start_chars{};
  std::array<uint16_t, kHours> hour_minutes{};
  std::array<uint16_t, kTailWords> tail_words{};
  friend bool operator==(const UsageLog&, const UsageLog&) = default;
};

RecordBytes EncodeUsageLog(const UsageLog& log);
UsageLog DecodeUsageLog(const RecordBytes& bytes);

// The LogStart text: its characters in use. A length byte above 8 marks a
// damaged record; then all 8 characters are taken.
std::string LogStartText(const UsageLog& log);
// Stores a text into LogStart, cut to 8 characters; the bytes behind the new
// length keep what they held.
void SetLogStartText(UsageLog& log, const std::string& text);

}  // namespace usagelog

#endif  // BUSYPLOT_USAGELOG_USAGE_LOG_H_

// Encoding of the 71-byte UsageLog record.
#include "usagelog/usage_log.h"

#include <algorithm>

namespace usagelog {
namespace {

uint16_t GetWord(const RecordBytes& b, int offset) {
  return static_cast<uint16_t>(b[offset] | (b[offset + 1] << 8));
}

void PutWord(RecordBytes& b, int offset, uint16_t value) {
  b[offset] = static_cast<uint8_t>(value & 0xFF);
  b[offset + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

RecordBytes EncodeUsageLog(const UsageLog& log) {
  RecordBytes b{};
  b[kLogStartOffset] = log.log_start_length;
  std::copy(log.log_start_chars.begin(), log.log_start_chars.end(), b.begin() + kLogStartOffset + 1);
  for (int h = 0; h < kHours; ++h) PutWord(b, kHourMinutesOffset + 2 * h, log.hour_minutes[h]);
  for (int i = 0; i < kTailWords; ++i) PutWord(b, kTailWordsOffset + 2 * i, log.tail_words[i]);
  return b;
}

UsageLog DecodeUsageLog(const RecordBytes& b) {
  UsageLog log;
  log.log_start_length = b[kLogStartOffset];
  std::copy(b.begin() + kLogStartOffset + 1, b.begin() + kLogStartOffset + 1 + kLogStartSize,
            log.log_start_chars.begin());
  for (int h = 0; h < kHours; ++h) log.hour_minutes[h] = GetWord(b, kHourMinutesOffset + 2 * h);
  for (int i = 0; i < kTailWords; ++i) log.tail_words[i] = GetWord(b, kTailWordsOffset + 2 * i);
  return log;
}

std::string LogStartText(const UsageLog& log) {
  int length = std::min<int>(log.log_start_length, kLogStartSize);
  return std::string(log.log_start_chars.begin(), log.log_start_chars.begin() + length);
}

void SetLogStartText(UsageLog& log, const std::string& text) {
  size_t length = std::min<size_t>(text.size(), kLogStartSize);
  log.log_start_length = static_cast<uint8_t>(length);
  std::copy(text.begin(), text.begin() + static_cast<long>(length), log.log_start_chars.begin());
}

}  // namespace usagelog

// Reading the fuzzer's bytes as the parts of a case (a record, a date, keys),
// and the run's start-up on such a record, which the start-up and whole-run
// checks share.
#ifndef BUSYPLOT_FUZZ_FUZZ_INPUT_H_
#define BUSYPLOT_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "fuzz/fuzz_entries.h"
#include "app/run.h"
#include "usagelog/usage_log.h"

namespace fuzz {

// Takes bytes from the front; past the end every byte reads as 0.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  int32_t Int() {
    uint32_t v = Word();
    v |= static_cast<uint32_t>(Word()) << 16;
    return static_cast<int32_t>(v);
  }
  usagelog::RecordBytes Record() {
    usagelog::RecordBytes bytes{};
    for (uint8_t& b : bytes) b = Byte();
    return bytes;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A date: a mode byte, then either any three 32-bit numbers or a real date
// (years 1900..2155). Bit 1 of the mode asks for LogStart to be today.
struct FuzzDate {
  console::Date date;
  bool log_start_today = false;
};
FuzzDate ReadDate(ByteReader& in);

// "%d-%d-%d" of a date, for messages.
std::string DescribeDate(const console::Date& date);
// The bytes as hexadecimal, for messages.
std::string Hex(const uint8_t* data, size_t size);

// The run's start-up on a record instead of the file: Today from the
// console's date, the step back, DayCount, the scale, the capping and the
// graph drawn, through the very function the run calls.
void ComputeStartUp(app::Run& run, const usagelog::RecordBytes& record);

// Throws Finding when `ok` is false. The message is built only then: the
// checks run millions of times.
#define FUZZ_REQUIRE(ok, message)                        \
  do {                                                   \
    if (!(ok)) throw ::fuzz::Finding(std::string(message)); \
  } while (0)

}  // namespace fuzz

#endif  // BUSYPLOT_FUZZ_FUZZ_INPUT_H_

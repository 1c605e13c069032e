// Reading a fuzz case, and the start-up computation the checks share.
#include "fuzz/fuzz_input.h"

#include <cstdio>

#include "app/run.h"

namespace fuzz {

FuzzDate ReadDate(ByteReader& in) {
  const uint8_t mode = in.Byte();
  FuzzDate out;
  out.log_start_today = (mode & 2) != 0;
  if (mode & 1) {
    // Whatever a broken clock could give.
    out.date.year = in.Int();
    out.date.month = in.Int();
    out.date.day = in.Int();
  } else {
    out.date.year = 1900 + in.Byte();
    out.date.month = 1 + in.Byte() % 12;
    out.date.day = 1 + in.Byte() % 31;
  }
  return out;
}

std::string DescribeDate(const console::Date& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%d-%d-%d", date.year, date.month, date.day);
  return text;
}

std::string Hex(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

namespace {

// The record handed over as if read from the file.
class RecordReader : public app::LogReader {
 public:
  explicit RecordReader(const usagelog::RecordBytes& record) : record_(record) {}
  void Open(app::Run&) override {}
  void Read(app::Run& run) override { run.data.log = usagelog::DecodeUsageLog(record_); }

 private:
  const usagelog::RecordBytes& record_;
};

}  // namespace

void ComputeStartUp(app::Run& run, const usagelog::RecordBytes& record) {
  RecordReader reader(record);
  app::StartUp(run, reader);
}

}  // namespace fuzz

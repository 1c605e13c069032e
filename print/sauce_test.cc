// The SAUCE record after a bulletin: every field at its offset.
#include "print/sauce.h"

#include <gtest/gtest.h>

#include <string>

namespace print {
namespace {

// Goes from the highest byte down, shifting what it has by 8 each time: 2C 01 00 00 gives 1, then
// 256 + 44 = 300. The cast keeps a byte of 0x80 and up from being sign-extended over the higher
// ones.
uint32_t LittleEndianAt(const std::string& record, size_t offset, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(record[offset + i]);
  return value;
}

TEST(SauceTest, FieldsAtTheirOffsets) {
  const std::string bulletin(300, 'x');
  const std::string out = WithSauce(bulletin, console::Date{1990, 10, 5});
  // 300 + 1 + 128 = 429 bytes. Fatal on failure, since the fixed offsets below need a whole
  // record.
  ASSERT_EQ(out.size(), bulletin.size() + 1 + kSauceSize);
  EXPECT_EQ(out.substr(0, bulletin.size()), bulletin);
  EXPECT_EQ(out[bulletin.size()], '\x1A');
  // Offsets from here on count from the record's first byte, after the 0x1A.
  const std::string r = out.substr(bulletin.size() + 1);
  EXPECT_EQ(r.substr(0, 5), "SAUCE");
  EXPECT_EQ(r.substr(5, 2), "00");
  EXPECT_EQ(r.substr(7, 35), "Hourly system usage" + std::string(16, ' '));
  EXPECT_EQ(r.substr(42, 20), std::string(20, ' '));  // no author
  EXPECT_EQ(r.substr(62, 20), "busyplot" + std::string(12, ' '));
  EXPECT_EQ(r.substr(82, 8), "19901005");
  // The 0x1A is not counted: 300, not 301.
  EXPECT_EQ(LittleEndianAt(r, 90, 4), 300u) << "the size of what comes before the record";
  EXPECT_EQ(r[94], 1) << "data type: character";
  EXPECT_EQ(r[95], 1) << "file type: ANSI";
  EXPECT_EQ(LittleEndianAt(r, 96, 2), 80u);
  EXPECT_EQ(LittleEndianAt(r, 98, 2), 25u);
  // Two numbers of two bytes read as one: both must be zero.
  EXPECT_EQ(LittleEndianAt(r, 100, 4), 0u);
  EXPECT_EQ(r[104], 0) << "no comments";
  EXPECT_EQ(r[105], 0) << "iCE colour off";
  EXPECT_EQ(r.substr(106, 22), std::string("IBM VGA") + std::string(15, '\0'));
}

TEST(SauceTest, DateAndSizeOfOtherDays) {
  // The first date needs its zeros padded in, and its bulletin is empty. 70000 is 0x11170, too
  // large for two bytes, so the third byte of the size is tested too.
  const struct {
    console::Date date;
    size_t size;
    std::string day;
  } cases[] = {
      {{2000, 1, 1}, 0, "20000101"},
      {{2026, 12, 31}, 70000, "20261231"},
  };
  for (const auto& c : cases) {
    const std::string out = WithSauce(std::string(c.size, 'a'), c.date);
    const std::string r = out.substr(c.size + 1);
    EXPECT_EQ(r.substr(82, 8), c.day);
    EXPECT_EQ(LittleEndianAt(r, 90, 4), c.size);
  }
}

}  // namespace
}  // namespace print

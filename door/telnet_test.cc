/*
 * Feeds TelnetInput byte strings that mix keys with telnet commands, and compares the data left
 * over and the window size noted; a second test checks the doubling of 255 on the way out.
 */
#include "door/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace door {
namespace {

struct Case {
  const char* what;
  std::string in;
  std::string data;
  int columns, rows;
};

// Each case is fed whole and a byte at a time: a command cut between two
// reads is finished by the next.
TEST(TelnetTest, TakesCommandsOutOfTheCallersBytes) {
  // Strings holding a NUL carry their length, since a plain literal would end at it. In the
  // doubled case the size bytes 00 FF FF 00 19 shrink to 00 FF 00 19, which reads as 0 * 256 + 255
  // columns and 25 rows.
  const Case cases[] = {
      {"plain keys", "q\x1b[A", "q\x1b[A", 0, 0},
      {"IAC IAC is 0xFF", "a\xff\xff" "b", "a\xff" "b", 0, 0},
      {"negotiations", "\xff\xfb\x01x\xff\xfd\x03y\xff\xfc\x18\xff\xfe\x22z", "xyz", 0, 0},
      {"two-byte commands", "\xff\xf1q\xff\xf9", "q", 0, 0},
      {"NAWS 80 x 24", std::string("\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0q", 10), "q", 80, 24},
      {"NAWS with a doubled 255", std::string("\xff\xfa\x1f\x00\xff\xff\x00\x19\xff\xf0", 10), "",
       255, 25},
      {"another subnegotiation", std::string("\xff\xfa\x18\x00VT100\xff\xf0!", 12), "!", 0, 0},
      {"CR NUL and CR LF are one CR", std::string("\r\0a\r\nb\r", 7), "\ra\rb\r", 0, 0},
      {"LF alone stays", "\n\n", "\n\n", 0, 0},
  };
  for (const Case& c : cases) {
    // Two filters, because state outlives a Filter call.
    TelnetInput whole, bytewise;
    std::string data, data_bytewise;
    whole.Filter(c.in, data);
    for (char b : c.in) bytewise.Filter(std::string(1, b), data_bytewise);
    EXPECT_EQ(data, c.data) << c.what;
    EXPECT_EQ(data_bytewise, c.data) << c.what << ", a byte at a time";
    EXPECT_EQ(whole.columns(), c.columns) << c.what;
    EXPECT_EQ(whole.rows(), c.rows) << c.what;
    EXPECT_EQ(bytewise.rows(), c.rows) << c.what << ", a byte at a time";
  }
}

TEST(TelnetTest, DoublesEveryByte255Sent) {
  EXPECT_EQ(TelnetEscaped("a\xff" "b\xff\xff"), "a\xff\xff" "b\xff\xff\xff\xff");
  EXPECT_EQ(TelnetEscaped("\x1b[2J\xdb"), "\x1b[2J\xdb");
}

}  // namespace
}  // namespace door

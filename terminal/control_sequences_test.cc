/*
 * Tests the choice of cursor moves in two ways. A table fixes the exact bytes for moves where one
 * form wins narrowly or a position is unknown; a sweep over the whole screen then holds the
 * predicted length against the bytes made.
 */
#include "terminal/control_sequences.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace terminal {
namespace {

constexpr std::nullopt_t kUnknown = std::nullopt;

TEST(CursorMoveTest, TakesTheShortestMoveAndTheAbsoluteOneOnATie) {
  // From row 10 to 12, column 40, two LFs, CR and CUF 39 take 2 + 1 + 5 = 8 bytes, as many as the
  // absolute move, which wins the tie. From row 20 to 2, VPA takes 4 bytes against 5 for CUU 18,
  // which is used only without cha_vpa.
  const struct {
    std::optional<int> from_row, from_column;
    int row, column;
    bool cha_vpa;
    std::string want;
  } cases[] = {
      {kUnknown, kUnknown, 1, 1, true, "\x1b[H"},
      {kUnknown, kUnknown, 5, 1, true, "\x1b[5H"},
      {kUnknown, 3, 5, 9, true, "\x1b[5;9H"},
      {3, kUnknown, 3, 10, true, "\r\x1b[9C"},
      {3, 5, 3, 7, true, "\x1b[2C"},
      {3, 7, 3, 5, true, "\b\b"},
      {3, 9, 3, 4, true, "\x1b[5D"},
      {2, 70, 2, 1, true, "\r"},
      {3, 5, 4, 5, true, "\n"},
      {3, 5, 9, 5, true, "\x1b[6B"},
      {20, 5, 2, 5, true, "\x1b[2d"},
      {20, 5, 2, 5, false, "\x1b[18A"},
      {7, kUnknown, 7, 60, true, "\x1b[60G"},
      {7, kUnknown, 7, 60, false, "\r\x1b[59C"},
      {7, 2, 7, 60, true, "\x1b[58C"},
      {10, kUnknown, 12, 40, false, "\x1b[12;40H"},
      {4, 4, 4, 4, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from_row.value_or(0) << "," << c.from_column.value_or(0)
                                    << " to " << c.row << "," << c.column << " cha_vpa "
                                    << c.cha_vpa);
    EXPECT_EQ(CursorMove(c.from_row, c.from_column, c.row, c.column, c.cha_vpa), c.want);
  }
}

// The writer chooses among moves by their length alone and sends the one
// it chose: the two must agree everywhere on a screen, from anywhere.
TEST(CursorMoveTest, ItsLengthIsTheLengthOfItsBytes) {
  for (bool cha_vpa : {true, false}) {
    // 0 stands for an unknown row or column; 26 and 81 start one past the edges of the screen.
    for (int from_row = 0; from_row <= 26; ++from_row) {
      for (int from_column = 0; from_column <= 81; ++from_column) {
        const std::optional<int> r = from_row ? std::optional<int>(from_row) : kUnknown;
        const std::optional<int> c = from_column ? std::optional<int>(from_column) : kUnknown;
        for (int row = 1; row <= 25; ++row) {
          for (int column = 1; column <= 80; ++column) {
            const std::string bytes = CursorMove(r, c, row, column, cha_vpa);
            // An assertion that stops at the first mismatch, as the loops try nearly nine million
            // moves.
            ASSERT_EQ(CursorMoveLength(r, c, row, column, cha_vpa), bytes.size())
                << from_row << "," << from_column << " to " << row << "," << column;
            // The absolute move works from anywhere, so it bounds the length of whatever is
            // chosen.
            ASSERT_LE(bytes.size(), CursorMove(kUnknown, kUnknown, row, column, cha_vpa).size());
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace terminal

/*
 * Draws the graph screen on an in-memory console and reads the cells back, checking characters,
 * colours and the columns that must stay untouched. The fixture holds the console and one LogData
 * scaled for 14 days; each test changes the fields it needs, draws, and compares. Several tests
 * draw repeatedly on the same console on purpose, so that leftovers of an earlier drawing would
 * show up as failures.
 */
#include "display/graph.h"

#include <gtest/gtest.h>

#include "testing/memory_console.h"
#include "usagelog/log_data.h"
#include "usagelog/scale.h"

namespace display {
namespace {

using console::MemoryConsole;

class GraphTest : public testing::Test {
 protected:
  GraphTest() {
    state_.day_count = 14;  // LevelUnit 42, HourCapacity 840
    // The scale follows from the day count, so that is set first: 14 days of 60 minutes make 840,
    // and a twentieth of that is 42 per level.
    usagelog::SetUpScale(state_);
  }
  // Rows 2..21 of a bar's first column, "#" filled, "_" the empty mark.
  std::string BarColumn(int index) const {
    std::string s;
    for (int r = 2; r <= 21; ++r) {
      uint8_t c = con_.GetCell(5 + 3 * index, r).character;
      // An unexpected character becomes "?", which matches no expected string and so fails the
      // comparison.
      s += c == 0xDB ? '#' : c == '_' ? '_' : c == ' ' ? '.' : '?';
      EXPECT_EQ(con_.GetCell(5 + 3 * index + 1, r).character, c) << "the bar's two columns differ";
    }
    return s;
  }
  MemoryConsole con_;
  usagelog::LogData state_;
};

TEST_F(GraphTest, BarsFillTheirRowsFromTheBottom) {
  const struct {
    uint16_t minutes;
    const char* rows;  // row 2 first
  } cases[] = {
      {0, "..................._"},      // level 0
      {41, "..................._"},     // still level 0
      {42, "...................#"},     // level 1
      {420, "..........##########"},    // level 10
      {798, ".###################"},    // level 19
      {840, "####################"},    // level 20
      {65535, ".###################"},  // above 20: row 2 stays blank
  };
  for (const auto& c : cases) {
    // Drawn over a full bar first, so every row is seen to be rewritten.
    state_.log.hour_minutes[7] = 840;
    DrawBar(con_, state_, 7, kSelectedBarColour);
    state_.log.hour_minutes[7] = c.minutes;
    DrawBar(con_, state_, 7, kBarColour);
    EXPECT_EQ(BarColumn(7), c.rows) << c.minutes << " minutes";
    // The full bar was drawn in colour 9, so finding 4 in every row shows that the blank rows are
    // rewritten too.
    for (int r = 2; r <= 21; ++r)
      ASSERT_EQ(con_.GetCell(5 + 3 * 7, r).attribute, console::Attribute(4, 0)) << "row " << r;
  }
  // The columns between bars are never written.
  for (int r = 2; r <= 21; ++r) EXPECT_EQ(con_.GetCell(7 + 3 * 7, r), console::Cell{});
}

TEST_F(GraphTest, StatusLinesAndTheCappedMark) {
  // Both expected lines contain the maker's mark, so they hold only while the fixture's file state
  // calls for no notice.
  const std::string normal =
      " F1 Help   F2 Save   F3 Edit   F10 Quit                     busyplot team 2026 ";
  const std::string edit =
      " ESC / F10 Quit                                             busyplot team 2026 ";
  DrawStatusLine(con_, state_);
  EXPECT_EQ(con_.TextAt(1, 25, 80), normal + " ");
  state_.values_capped = true;
  DrawStatusLine(con_, state_);
  std::string capped = normal;
  // Index 54 is screen column 55, as columns count from 1.
  capped[54] = '*';
  EXPECT_EQ(con_.TextAt(1, 25, 79), capped);
  // Drawn over the capped line with values_capped still set, so the "*" must be both overwritten
  // and not drawn again.
  DrawEditStatusLine(con_, state_);
  EXPECT_EQ(con_.TextAt(1, 25, 79), edit) << "the edit line hides the mark";
  for (int c = 1; c <= 79; ++c) EXPECT_EQ(con_.GetCell(c, 25).attribute, 0x70) << c;
  EXPECT_EQ(con_.GetCell(80, 25), console::Cell{}) << "column 80 is never written";
}

TEST_F(GraphTest, TitleShowsDatesDayFirstAndTheCount) {
  const struct {
    const char* log_start;
    const char* shown;
  } dates[] = {{"12-31-89", "31-12-89"}, {"", "--"}, {"7", "7-7-7"}, {"07-04-91", "04-07-91"}};
  for (const auto& d : dates) EXPECT_EQ(DisplayDate(d.log_start), d.shown) << d.log_start;

  // One day, a negative count and the largest int16_t: the number is shown as it is, and "days"
  // stays plural even for 1.
  for (int16_t days : {int16_t{1}, int16_t{-5}, int16_t{32767}}) {
    state_.day_count = days;
    state_.today = "10-15-90";
    usagelog::SetLogStartText(state_.log, "10-01-90");
    DrawGraphFrame(con_, state_);
    std::string want = "(" + std::to_string(days) + " days)";
    EXPECT_EQ(con_.TextAt(66, 1, static_cast<int>(want.size())), want);
  }
}

TEST_F(GraphTest, HighlightMarksExactlyOneLabel) {
  const struct {
    int index;
    int column;
    const char* label;
  } cases[] = {{0, 5, "12"}, {9, 32, "09"}, {12, 41, "12"}, {13, 44, "01"}, {23, 74, "11"}};
  DrawGraphFrame(con_, state_);
  // The frame is not redrawn between cases, so each call must also put the previously lit label
  // back to colour 10.
  for (const auto& c : cases) {
    HighlightHourLabel(con_, c.index);
    EXPECT_EQ(con_.TextAt(c.column, 23, 2), c.label);
    for (int col = 1; col <= 80; ++col) {
      bool lit = col == c.column || col == c.column + 1;
      // The label row ends at column 75, where the label of index 23 ends; the columns beyond keep
      // the attribute of the cleared screen.
      uint8_t want = col <= 75 ? console::Attribute(lit ? 11 : 10, 0) : console::kNormalAttribute;
      ASSERT_EQ(con_.GetCell(col, 23).attribute, want) << "index " << c.index << " col " << col;
    }
  }
}

}  // namespace
}  // namespace display

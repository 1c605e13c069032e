// What a trial of REP shows, from the cursor reports that came for it, and
// what a multiplexer in between leaves of the entry's capabilities.
#include "posix/repeat_trial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace posix {
namespace {

using terminal::CursorReport;
using terminal::RepeatGlyphs;

TEST(RepeatTrialTest, ReportsShowWhichGlyphsRepeat) {
  struct Case {
    std::string name;
    std::vector<CursorReport> reports;
    RepeatGlyphs seen;
  };
  // The trial at row 4, column 10: a glyph repeated leaves the cursor at 12.
  const std::vector<Case> cases = {
      {"both repeated", {{4, 12}, {4, 12}}, RepeatGlyphs::kAny},
      {"ASCII only", {{4, 12}, {4, 11}}, RepeatGlyphs::kAscii},
      {"neither", {{4, 11}, {4, 11}}, RepeatGlyphs::kNone},
      {"the line glyph alone", {{4, 11}, {4, 12}}, RepeatGlyphs::kNone},
      {"one report missing", {{4, 12}}, RepeatGlyphs::kNone},
      {"none came", {}, RepeatGlyphs::kNone},
      {"another row", {{5, 12}, {5, 12}}, RepeatGlyphs::kNone},
      {"moved too far", {{4, 13}, {4, 13}}, RepeatGlyphs::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RepeatSeen(c.reports, {4, 10}), c.seen) << c.name;
  EXPECT_EQ(RepeatTrial({4, 10}),
            "\x1b[4;10Hx\x1b[1b\x1b[6n\x1b[4;10H\xe2\x94\x80\x1b[1b\x1b[6n");
}

TEST(RepeatTrialTest, MultiplexersHoldWhateverTheEntrySays) {
  const terminal::Capabilities all{true, true, RepeatGlyphs::kAny};
  const terminal::Capabilities screen = WithinMultiplexers(all, true, false);
  EXPECT_FALSE(screen.background_erase);
  EXPECT_TRUE(screen.erase_characters);
  EXPECT_EQ(screen.repeat, RepeatGlyphs::kNone);
  const terminal::Capabilities tmux = WithinMultiplexers(all, false, true);
  EXPECT_TRUE(tmux.background_erase);
  EXPECT_EQ(tmux.repeat, RepeatGlyphs::kAscii);
  EXPECT_EQ(WithinMultiplexers(all, false, false).repeat, RepeatGlyphs::kAny);
  // What the entry lacks, no multiplexer adds.
  const terminal::Capabilities none = WithinMultiplexers({}, false, true);
  EXPECT_FALSE(none.background_erase || none.erase_characters);
  EXPECT_EQ(none.repeat, RepeatGlyphs::kNone);
}

}  // namespace
}  // namespace posix

// The pacing of frames on a slow link, step by step at chosen moments: a
// terminal that never answers, one whose answers come late, answers to
// questions given up, and the rate the answers show.
#include "posix/frame_pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace posix {
namespace {

enum class Op { kAsk, kAnswer, kGiveUp };

// One step and what holds after it: whether the next frame is asked about,
// when the awaited answer is given up (-1: none awaited), the rate (-1: not
// checked); for an answer, whether it is the awaited one.
struct Step {
  Op op;
  long at_ms;
  size_t bytes;
  bool releases;
  bool asks;
  long due_ms;
  double rate;
};

Step Ask(long at_ms, size_t bytes, long due_ms, double rate = -1) {
  return Step{Op::kAsk, at_ms, bytes, false, true, due_ms, rate};
}
Step Answer(long at_ms, bool releases, long due_ms, double rate = -1) {
  return Step{Op::kAnswer, at_ms, 0, releases, true, due_ms, rate};
}
Step GiveUp(bool asks) { return Step{Op::kGiveUp, 0, 0, false, asks, -1, -1}; }

struct PacingCase {
  std::string name;
  std::vector<Step> steps;
};

class FramePacingTest : public ::testing::TestWithParam<PacingCase> {};

TEST_P(FramePacingTest, Steps) {
  FramePacing pacing;
  EXPECT_FALSE(pacing.Asks()) << "asked before the terminal answered anything";
  pacing.Enable();
  int n = 0;
  for (const Step& step : GetParam().steps) {
    SCOPED_TRACE("step " + std::to_string(++n));
    switch (step.op) {
      case Op::kAsk:
        ASSERT_TRUE(pacing.Asks());
        pacing.Asked(step.bytes, step.at_ms);
        break;
      case Op::kAnswer:
        EXPECT_EQ(pacing.Answer(step.at_ms), step.releases);
        break;
      case Op::kGiveUp:
        pacing.GiveUp();
        break;
    }
    EXPECT_EQ(pacing.Asks(), step.asks);
    EXPECT_EQ(pacing.DueMs(), step.due_ms);
    EXPECT_EQ(pacing.Awaiting(), step.due_ms >= 0);
    if (step.rate >= 0) {
      EXPECT_DOUBLE_EQ(pacing.Rate(), step.rate);
    }
  }
}

// The waits: the first question 1 s; later ones 1 s and half as long again
// as the bytes in flight take at the link's rate.
INSTANTIATE_TEST_SUITE_P(
    Rules, FramePacingTest,
    ::testing::Values(
        // st: the device attributes, but never a status answer.
        PacingCase{"NeverAnsweringIsGivenUpAfterASecond",
                   {Ask(0, 2000, 1000), GiveUp(false)}},
        // The help window's 1,600 bytes at 800 bytes a second: the first
        // answer comes after its wait; it still shows that the terminal
        // answers, and measures the link.
        PacingCase{"AFirstAnswerLateKeepsPacing",
                   {Ask(0, 1600, 1000), GiveUp(false), Answer(2000, false, -1, 800),
                    Ask(2100, 400, 2100 + 1000 + 750), Answer(2600, true, -1, 800),
                    Ask(2700, 800, 2700 + 1000 + 1500)}},
        // Answered at once, then a frame slower than the rate shown: given
        // up, the next frame goes asked about; the late answer is the given
        // up question's, measures its own frame, and releases nothing.
        PacingCase{"ALateAnswerIsNotTakenForTheNewest",
                   {Ask(0, 100, 1000), Answer(100, true, -1, 1000),
                    Ask(1000, 2000, 1000 + 1000 + 3000), GiveUp(true),
                    Ask(5000, 500, 5000 + 1000 + 750),
                    Answer(6000, false, 6750, 400),  // 2,000 bytes in 5 s
                    // Its own frame, read from when the one before was answered.
                    Answer(6500, true, -1, 400), Ask(7000, 400, 7000 + 1000 + 1500),
                    GiveUp(true), Ask(9500, 100, 9500 + 1000 + 375)}},
        // A link that has become fast again: the slow figure is forgotten
        // once four newer answers have come.
        PacingCase{"TheRateOfTheNewestFour",
                   {Ask(0, 100, 1000), Answer(1000, true, -1, 100),
                    Ask(1000, 1000, 1000 + 1000 + 15000), Answer(1100, true, -1, 100),
                    Ask(1200, 1000, 1200 + 1000 + 15000), Answer(1300, true, -1, 100),
                    Ask(1400, 1000, 1400 + 1000 + 15000), Answer(1500, true, -1, 100),
                    Ask(1600, 1000, 1600 + 1000 + 15000), Answer(1700, true, -1, 10000),
                    Ask(1800, 10000, 1800 + 1000 + 1500)}},
        // A busy link: a frame given up is still in flight when the next
        // goes; that one's wait counts what is left of it.
        PacingCase{"TheBytesStillInFlightAreWaitedFor",
                   {Ask(0, 1000, 1000), Answer(1000, true, -1, 1000),
                    Ask(1000, 4000, 1000 + 1000 + 6000), GiveUp(true),
                    Ask(8000, 1000, 8000 + 1000 + 1500),
                    Answer(9000, false, 10500, 500),  // 4,000 bytes in 8 s
                    GiveUp(true),
                    // 1,000 bytes left at 9 s, 500 of them drained by 10 s.
                    Ask(10000, 1000, 10000 + 1000 + 4500),
                    Answer(10500, false, 15500, 500), Answer(11000, true, -1, 500)}}),
    [](const ::testing::TestParamInfo<PacingCase>& info) { return info.param.name; });

// An answer with no question of the pacing's out (a status asked through
// GNU screen) is none of its business.
TEST(FramePacing, AnAnswerToNothingAskedCountsForNothing) {
  FramePacing pacing;
  pacing.Enable();
  EXPECT_FALSE(pacing.Answer(100));
  EXPECT_EQ(pacing.Unanswered(), 0);
  pacing.Asked(100, 200);
  EXPECT_EQ(pacing.Unanswered(), 1);
  EXPECT_EQ(pacing.DueMs(), 1200) << "the first question's wait, as if never answered";
}

}  // namespace
}  // namespace posix

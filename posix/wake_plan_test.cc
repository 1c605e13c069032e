// When the terminal console wakes, and for what, at chosen moments: the
// lone-ESC wait, a frame's answer, the question through GNU screen and the
// caller's end of waiting, alone and racing one another.
#include "posix/wake_plan.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace posix {

void PrintTo(Wake wake, std::ostream* out) {
  static const char* const kNames[] = {"input", "deadline", "frame reply", "settle escape", "ask status",
                                       "check log"};
  *out << kNames[static_cast<int>(wake)];
}

namespace {

struct WakeCase {
  std::string name;
  WaitState state;
  Wake reason;
  int timeout_ms;
};

WaitState At(long now_ms) {
  WaitState state;
  state.now_ms = now_ms;
  state.escape_wait_ms = 50;
  return state;
}

class PlanWakeTest : public ::testing::TestWithParam<WakeCase> {};

TEST_P(PlanWakeTest, WakesForTheFirstThingDue) {
  const WakePlan plan = PlanWake(GetParam().state);
  EXPECT_EQ(plan.reason, GetParam().reason);
  EXPECT_EQ(plan.timeout_ms, GetParam().timeout_ms);
}

WaitState With(WaitState state, long deadline, long key_cut, long frame_due, int ask_every) {
  state.deadline_ms = deadline, state.key_cut_ms = key_cut;
  state.frame_due_ms = frame_due, state.ask_every_ms = ask_every;
  return state;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PlanWakeTest,
    ::testing::Values(
        WakeCase{"NothingDueWaitsForEver", With(At(1000), -1, -1, -1, -1), Wake::kInput, -1},
        WakeCase{"TheCallersDeadline", With(At(1000), 1300, -1, -1, -1), Wake::kDeadline, 300},
        WakeCase{"ADeadlinePassedIsDueNow", With(At(1000), 900, -1, -1, -1), Wake::kDeadline, 0},
        // A key cut short waits for its rest from its last byte on.
        WakeCase{"LoneEscWaitsFromItsByte", With(At(1000), -1, 980, -1, -1), Wake::kSettleEscape, 30},
        WakeCase{"LoneEscOverdueSettlesNow", With(At(1000), -1, 900, -1, -1), Wake::kSettleEscape, 0},
        WakeCase{"LoneEscBeforeTheDeadline", With(At(1000), 1200, 1000, -1, -1), Wake::kSettleEscape, 50},
        WakeCase{"LoneEscAfterTheDeadline", With(At(1000), 1020, 1000, -1, -1), Wake::kDeadline, 20},
        WakeCase{"LoneEscBeforeTheFrame", With(At(1000), -1, 1000, 1500, -1), Wake::kSettleEscape, 50},
        WakeCase{"FrameBeforeTheLoneEsc", With(At(1000), -1, 1000, 1010, -1), Wake::kFrameReply, 10},
        WakeCase{"FrameBeforeTheDeadline", With(At(1000), 2000, -1, 1400, -1), Wake::kFrameReply, 400},
        WakeCase{"FrameAfterTheDeadline", With(At(1000), 1050, -1, 1400, -1), Wake::kDeadline, 50},
        WakeCase{"AskingAfterAQuietMoment", With(At(1000), -1, -1, -1, 100), Wake::kAskStatus, 100},
        WakeCase{"FrameBeforeAsking", With(At(1000), -1, -1, 1060, 100), Wake::kFrameReply, 60},
        WakeCase{"AskingBeforeTheFrame", With(At(1000), -1, -1, 1600, 100), Wake::kAskStatus, 100},
        // Of two due at once: the deadline, then the frame, then the ESC.
        WakeCase{"TieDeadlineAndFrame", With(At(1000), 1100, -1, 1100, -1), Wake::kDeadline, 100},
        WakeCase{"TieFrameAndEsc", With(At(1000), -1, 1050, 1100, -1), Wake::kFrameReply, 100},
        WakeCase{"TieFrameAndAsking", With(At(1000), -1, -1, 1100, 100), Wake::kFrameReply, 100},
        WakeCase{"TieDeadlineAndEsc", With(At(1000), 1050, 1000, -1, -1), Wake::kDeadline, 50},
        // The followed log looked at by time: its own moment, last of a tie.
        WakeCase{"CheckingTheLog", [] { WaitState s = At(1000); s.check_due_ms = 3000; return s; }(),
                 Wake::kCheckLog, 2000},
        WakeCase{"CheckingTheLogBeforeTheDeadline",
                 [] { WaitState s = With(At(1000), 1500, -1, -1, -1); s.check_due_ms = 1200; return s; }(),
                 Wake::kCheckLog, 200},
        WakeCase{"TieDeadlineAndCheck",
                 [] { WaitState s = With(At(1000), 1200, -1, -1, -1); s.check_due_ms = 1200; return s; }(),
                 Wake::kDeadline, 200},
        // A time beyond what a wait can take is waited in the longest wait.
        WakeCase{"FarDeadline", With(At(0), 1L << 40, -1, -1, -1), Wake::kDeadline, 2147483647}),
    [](const ::testing::TestParamInfo<WakeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace posix

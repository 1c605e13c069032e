#include "posix/wake_plan.h"

#include <algorithm>
#include <climits>

namespace posix {

WakePlan PlanWake(const WaitState& state) {
  WakePlan plan;
  long first = -1;
  // In the order that wins a tie: a later time replaces only an earlier one.
  const auto consider = [&](long due_ms, Wake reason) {
    if (due_ms < 0 || (first >= 0 && due_ms >= first)) return;
    first = due_ms;
    plan.reason = reason;
  };
  consider(state.deadline_ms, Wake::kDeadline);
  consider(state.frame_due_ms, Wake::kFrameReply);
  if (state.key_cut_ms >= 0) consider(state.key_cut_ms + state.escape_wait_ms, Wake::kSettleEscape);
  if (state.ask_every_ms >= 0) consider(state.now_ms + state.ask_every_ms, Wake::kAskStatus);
  consider(state.check_due_ms, Wake::kCheckLog);
  if (first >= 0) plan.timeout_ms = static_cast<int>(std::clamp(first - state.now_ms, 0L, long{INT_MAX}));
  return plan;
}

}  // namespace posix

// When the terminal console wakes next while it waits for input, and what
// is due then: a lone ESC to settle, a frame's answer to give up, the outer
// terminal to ask through GNU screen, or the caller's own end of waiting.
// Pure: the time is an input, so each rule is tested without a clock.
#ifndef BUSYPLOT_POSIX_WAKE_PLAN_H_
#define BUSYPLOT_POSIX_WAKE_PLAN_H_

namespace posix {

// What comes due when a wait runs out. A wait that ran its full time makes
// its reason due whatever the clock says, so a clock that does not move (a
// frozen faketime) still settles a lone ESC and ends a wait.
enum class Wake {
  kInput,         // nothing comes due: wait for input for ever
  kDeadline,      // the caller's wait is over
  kFrameReply,    // the frame's answer is given up: the waiting screen goes
  kSettleEscape,  // the key cut short is settled (a lone ESC is the ESC key)
  kAskStatus,     // ask the terminal outside GNU screen for its status
  kCheckLog,      // look at the followed log's size and times (no inotify)
};

// What the console waits on, in milliseconds of one clock; -1 for a time
// where there is none.
struct WaitState {
  long now_ms = 0;
  long deadline_ms = -1;    // the caller's end of waiting
  long key_cut_ms = -1;     // when the last byte of a key not yet whole came
  int escape_wait_ms = 0;   // how long the rest of a key is waited for
  long frame_due_ms = -1;   // when the answer awaited for a frame is given up
  int ask_every_ms = -1;    // asked for its status after this long with no byte
  long check_due_ms = -1;   // when the followed log is next looked at
};

struct WakePlan {
  Wake reason = Wake::kInput;
  int timeout_ms = -1;  // how long to wait for input first: 0 due now, -1 for ever
};

// The first of the times in `state` to come. Of two due at once, the
// caller's end of waiting goes first, then a frame's answer, then the lone
// ESC, then the question through screen, then the look at the log.
WakePlan PlanWake(const WaitState& state);

}  // namespace posix

#endif  // BUSYPLOT_POSIX_WAKE_PLAN_H_

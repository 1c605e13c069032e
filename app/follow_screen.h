// A run that follows TIMELOG.BBS (--follow): each change the console's
// watch reports is read, taken into the log's data and drawn, beneath the
// windows that are open at that moment.
#ifndef BUSYPLOT_APP_FOLLOW_SCREEN_H_
#define BUSYPLOT_APP_FOLLOW_SCREEN_H_

#include "app/run.h"

namespace app {

// A log found gone or short is looked at again this often, this far apart,
// before the screen says so: a board that deletes and makes it anew, or
// cuts it and writes it, is done by then.
constexpr int kLooksAgain = 3;
constexpr int kLookAgainMs = 100;

// From here on the console's reports of a change run TakeLogChange. The
// run must outlive the handler: FollowLog's guard takes it off again.
class FollowLog {
 public:
  explicit FollowLog(Run& run);
  ~FollowLog();
  FollowLog(const FollowLog&) = delete;
  FollowLog& operator=(const FollowLog&) = delete;

 private:
  Run& run_;
};

// Reads the log until two reads agree and takes what it holds: a whole
// record merged with the run's changes, or (gone, cut short, no longer the
// log) the last whole record kept with the status line's notice. What
// changed is drawn beneath the open windows, in edit mode's colours while
// edit mode runs.
void TakeLogChange(Run& run);

}  // namespace app

#endif  // BUSYPLOT_APP_FOLLOW_SCREEN_H_

// The caller's link of a door on Windows over the process's standard input
// and output when the board gives them as pipes.
#ifndef BUSYPLOT_WINDOWS_PIPE_LINK_WIN_H_
#define BUSYPLOT_WINDOWS_PIPE_LINK_WIN_H_

#include <cstdint>
#include <memory>
#include <string>

#include "door/door_link.h"
#include "windows/door_control_win.h"

namespace windows {

struct PipeLinkState;

class PipeDoorLink : public door::DoorLink {
 public:
  // The link on standard input and output, or nothing, with the line for
  // standard error in `refusal`, when either is no pipe (a console, a
  // file). Only one link may be open at a time (DoorControl).
  static std::unique_ptr<PipeDoorLink> Open(std::string& refusal);
  ~PipeDoorLink() override;
  PipeDoorLink(const PipeDoorLink&) = delete;
  PipeDoorLink& operator=(const PipeDoorLink&) = delete;

  Outcome Read(std::string& bytes, int timeout_ms) override;
  Outcome Write(std::string_view bytes, int timeout_ms, size_t& written) override;
  int EndingStatus() override { return ending_status_; }
  int Rows() override { return 0; }  // a pipe has no size of its own
  int Columns() override { return 0; }
  int64_t NowMs() override;
  console::Date Today() override;

 private:
  explicit PipeDoorLink(std::shared_ptr<PipeLinkState> state);
  // kEnding once a control event has come, kDone otherwise.
  Outcome TakeControlEvent();
  // What the piece the writer has finished means for a write of `bytes`:
  // kDone (counted in `written`), kHangUp, or kTimeout when none is
  // finished or it belonged to a write given up on (then dropped).
  Outcome TakeFinishedPiece(std::string_view bytes, size_t& written);

  // Shared with the reader and writer threads, which may outlive the link.
  std::shared_ptr<PipeLinkState> state_;
  int ending_status_ = 0;
  DoorControl control_;
};

}  // namespace windows

#endif  // BUSYPLOT_WINDOWS_PIPE_LINK_WIN_H_

// The caller's link as the door console uses it, whatever carries it (a
// socket, a pty, pipes) and on whichever system: bytes in with a time
// limit, bytes out with a time limit, the clock, the date, the link's rows
// where it has a size of its own, and the signals that end the run.
#ifndef BUSYPLOT_DOOR_DOOR_LINK_H_
#define BUSYPLOT_DOOR_DOOR_LINK_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace door {

class DoorLink {
 public:
  virtual ~DoorLink() = default;

  enum class Outcome {
    kDone,     // bytes came (Read), or some were taken (Write)
    kTimeout,  // the time ran out first
    kHangUp,   // the caller has gone: end of input, the socket closed
    kEnding,   // a signal that ends the run came (see EndingStatus)
    kResized,  // the link's size changed (Rows)
  };
  // Waits up to `timeout_ms` (-1: for ever) for the caller's bytes and
  // appends what came to `bytes`.
  virtual Outcome Read(std::string& bytes, int timeout_ms) = 0;
  // Writes from the front of `bytes` what the link takes within
  // `timeout_ms`, adding the count to `written`.
  virtual Outcome Write(std::string_view bytes, int timeout_ms, size_t& written) = 0;
  // The exit status of the signal that came (128 + its number, 255 for an
  // interrupt); 0 when none.
  virtual int EndingStatus() = 0;
  // The link's own rows (a pty's size); 0 when it has none.
  virtual int Rows() = 0;
  virtual int Columns() = 0;
  // Milliseconds on a clock that never steps back.
  virtual int64_t NowMs() = 0;
  virtual console::Date Today() = 0;
};

}  // namespace door

#endif  // BUSYPLOT_DOOR_DOOR_LINK_H_

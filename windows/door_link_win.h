// The caller's link of a door on Windows: the telnet socket whose handle
// DOOR32.SYS gives, inherited from the board. Ctrl-C, Ctrl-Break and the
// closing of the door's console window end the run as on the console.
#ifndef BUSYPLOT_WINDOWS_DOOR_LINK_WIN_H_
#define BUSYPLOT_WINDOWS_DOOR_LINK_WIN_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "door/door_link.h"
#include "windows/door_control_win.h"

namespace windows {

class WindowsDoorLink : public door::DoorLink {
 public:
  // The link on the stream socket `handle`, or nothing, with the line for
  // standard error in `refusal`, when it is no socket this process has.
  // Only one link may be open at a time (the control handler is the
  // process's).
  static std::unique_ptr<WindowsDoorLink> Open(uintptr_t handle, std::string& refusal);
  ~WindowsDoorLink() override;
  WindowsDoorLink(const WindowsDoorLink&) = delete;
  WindowsDoorLink& operator=(const WindowsDoorLink&) = delete;

  Outcome Read(std::string& bytes, int timeout_ms) override;
  Outcome Write(std::string_view bytes, int timeout_ms, size_t& written) override;
  int EndingStatus() override { return ending_status_; }
  int Rows() override { return 0; }  // a socket has no size of its own
  int Columns() override { return 0; }
  int64_t NowMs() override;
  console::Date Today() override;

 private:
  WindowsDoorLink(uintptr_t socket, bool owned, uintptr_t wake);
  // kEnding once a control event has come, kDone otherwise.
  Outcome TakeControlEvent();
  enum class Wait { kReady, kTimeout, kWoken, kFailed };
  // Waits up to `timeout_ms` (-1: for ever) for the socket to be readable
  // (or, with `for_write`, writable) or for a control event.
  Wait WaitFor(bool for_write, int timeout_ms);
  // Waits until the socket can be read (or written) by `deadline`; the
  // outcome when the wait ends otherwise: time up, the end, a hang-up.
  std::optional<Outcome> AwaitReady(bool for_write, int64_t deadline);

  uintptr_t socket_;
  bool owned_;      // a handle of this process's own, closed at the end
  uintptr_t wake_;  // the control handler's datagram ends the waits
  int ending_status_ = 0;
  std::optional<DoorControl> control_;
};

}  // namespace windows

#endif  // BUSYPLOT_WINDOWS_DOOR_LINK_WIN_H_

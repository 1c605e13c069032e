// The console on a real terminal: raw mode on standard input, the frame
// writer's bytes on standard output, the key decoder on what is read, and
// signals turned into the run's own events. The terminal is put back as it
// was by the destructor, and by a handler on every crash signal.
#ifndef BUSYPLOT_CONSOLE_TERMINAL_CONSOLE_H_
#define BUSYPLOT_CONSOLE_TERMINAL_CONSOLE_H_

#include <deque>
#include <string>

#include "console/charset.h"
#include "console/console.h"
#include "console/frame_writer.h"

namespace console {

// True when standard input and standard output are both terminals.
bool StartedOnTerminal();

class TerminalConsole : public Console {
 public:
  // Takes over the terminal: raw mode, auto-wrap off, the cursor's place
  // saved, signal handlers in. Nothing is cleared or drawn yet. Throws
  // std::system_error when `input_fd` is no terminal. Only one may exist at
  // a time (the signal handlers are the process's). `charset` is what the
  // terminal reads (charset.h).
  explicit TerminalConsole(int input_fd = 0, int output_fd = 1, Charset charset = Charset::kUtf8);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void Flush() override;
  // These end the run (RunEnded, exit code 128 + signal) once SIGTERM or
  // SIGHUP has come, as do the key reads and key tests.
  void Wait(int milliseconds) override;
  void Tone(int hertz, int milliseconds) override;
  void Bell() override;
  Date Today() override;
  void EnableMouse(bool on) override;

 protected:
  Input NextInput() override;
  bool InputWaiting() override;
  void DiscardInput() override;
  void EmitLine(const std::string& text, const Cursor& line_start) override;
  void OnClear() override;

 private:
  // Ends the run on a terminating signal; repaints after a resize.
  void HandleSignals();
  void TakeResize();
  // Waits up to `timeout_ms` (-1: for ever) for input or a signal; true
  // when input can be read.
  bool WaitForInput(int timeout_ms);
  bool wait_timed_out_ = false;  // the last WaitForInput ran its full time
  void ReadBytes();
  void Decode(bool idle);
  int MillisecondsSinceLastByte() const;
  void WriteAll(const std::string& bytes);

  int input_fd_;
  int output_fd_;
  FrameWriter writer_;
  std::string unread_;  // bytes of a key not yet complete
  std::deque<Input> keys_;
  long last_byte_ms_ = 0;
  bool linux_console_ = false;
  int bell_hertz_ = -1, bell_milliseconds_ = -1;
};

}  // namespace console

#endif  // BUSYPLOT_CONSOLE_TERMINAL_CONSOLE_H_

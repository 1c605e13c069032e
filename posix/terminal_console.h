// The console on a real terminal: raw mode on standard input, the frame
// writer's bytes on standard output, the key decoder on what is read, and
// signals turned into the run's own events. The terminal is put back as it
// was by the destructor, and by a handler on every crash signal.
#ifndef BUSYPLOT_POSIX_TERMINAL_CONSOLE_H_
#define BUSYPLOT_POSIX_TERMINAL_CONSOLE_H_

#include <termios.h>

#include <deque>
#include <optional>
#include <string>

#include "console/console.h"
#include "posix/frame_pacing.h"
#include "posix/signals.h"
#include "posix/terminal_output.h"
#include "posix/wake_plan.h"
#include "terminal/charset.h"
#include "terminal/frame_writer.h"
#include "terminal/key_decoder.h"

namespace posix {

class LogWatch;

class TerminalConsole : public console::Console {
 public:
  // Takes over the terminal: raw mode, auto-wrap off, the cursor's place
  // saved, signal handlers in, the terminal asked for its cursor style.
  // Nothing is cleared or drawn yet. Throws std::system_error when
  // `input_fd` is no terminal or the console's pipe cannot be made. Only one
  // may exist at a time (the signal handlers are the process's). Output is
  // written in `charset`; in code page 437 typed bytes are read as its codes.
  explicit TerminalConsole(int input_fd = 0, int output_fd = 1,
                           terminal::Charset charset = terminal::Charset::kUtf8);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void Flush() override;
  // These end the run (RunEnded, exit code 128 + signal) once SIGTERM or
  // SIGHUP has come, as do the key reads and key tests. While they wait,
  // keys typed are read and decoded as they arrive.
  void Wait(int milliseconds) override;
  void Tone(int hertz, int milliseconds) override;
  void Bell() override;
  console::Date Today() override;
  void EnableMouse(bool on) override;

  // Waits on `watch` (which must outlive the console, or be taken off with
  // nullptr) besides the keyboard: a change it reports is the run's
  // change input.
  void Watch(LogWatch* watch) { watch_ = watch; }

 protected:
  console::Input NextInput() override;
  bool InputWaiting() override;
  // Only keys already read and decoded count: no wait and no read.
  bool KeyAlreadyWaiting() const override { return !keys_.empty(); }
  // Decode leaves a Ctrl-Break first among the keys; SIGINT is one too.
  bool BreakPressed() override {
    InputWaiting();
    const bool first = !keys_.empty() && keys_.front().kind == console::Input::Kind::kBreak;
    if (TakeSignal(SignalFlag::kInterrupt) || first) breaking_ = true;
    return breaking_;
  }
  void DiscardInput() override;
  void EmitLine(const std::string& text, const console::Cursor& line_start) override;
  void OnClear() override;

 private:
  // Ends the run on a terminating signal; stops on SIGTSTP, takes the
  // terminal again on SIGCONT; repaints after a resize.
  void HandleSignals();
  void TakeResize();
  void Repaint();
  void Suspend();
  void TakeBack();
  // Waits up to `timeout_ms` (-1: for ever) for input or a signal; true
  // when input can be read.
  bool WaitForInput(int timeout_ms);
  bool wait_timed_out_ = false;  // the last WaitForInput ran its full time
  LogWatch* watch_ = nullptr;
  bool change_came_ = false;  // the watch reported a change not yet read
  // Takes what the watch has (its descriptor was readable, or its check by
  // time is due): a change is the next input.
  void TakeWatch();
  // False when the terminal has gone at the end (otherwise that ends the
  // run).
  bool ReadBytes();
  void Decode(bool idle);
  // The start's questions, asked with the first frame: a trial of REP
  // where that frame draws, the cursor's style, the device attributes.
  std::string StartQueries();
  // Once the trial's reports are in (or the device attributes have come
  // without them), REP as far as the terminal showed it.
  void TakeTrialReports();
  // Draws the screen's changes; on a terminal that answers, asks after
  // them whether it has read everything (DSR), so that no second frame is
  // sent while one is still on its way.
  void SendFrame();
  // Milliseconds left to wait for the answer to a frame's question, or -1
  // when none is awaited.
  int FrameReplyLeft() const;
  // No answer in time: the frame waiting goes, asked about where the
  // terminal has answered before; one that never answered is not asked
  // again (unless its answer still comes).
  void GiveUpFrameReply();
  // Asks the terminal outside GNU screen for its status, unless a question
  // is still unanswered.
  void AskStatus();
  // What the console waits on now (wake_plan.h), with the caller's end of
  // waiting at `deadline_ms` (-1: none).
  WaitState WaitingOn(long deadline_ms) const;
  // Waits until input comes or the next thing falls due, and reads the
  // input or does that thing. False once `deadline_ms` has come (or the
  // terminal has gone at the end).
  bool WaitOnce(long deadline_ms);
  // Reads and decodes what arrives for up to `milliseconds`, settling a lone
  // ESC when its wait runs out; returns early once `done` holds.
  template <typename Done>
  void ReadFor(int milliseconds, Done done);
  // The next decoded key, as the question reads it.
  console::Input TakeKey();
  // Writes all of `bytes` (terminal_output.h), with a bounded wait once
  // Ctrl-Break is taken.
  void WriteAll(const std::string& bytes);

  int input_fd_;
  int output_fd_;
  TerminalOutput output_;
  bool breaking_ = false;  // Ctrl-Break taken: the run is ending
  terminal::Charset charset_;
  terminal::FrameWriter writer_;
  termios saved_modes_{};  // the terminal's own, given back at the end
  termios raw_modes_{};
  int escape_wait_ms_;
  int columns_ = 0, rows_ = 0;
  std::string unread_;  // bytes of a key not yet complete
  std::deque<console::Input> keys_;
  terminal::DecoderOptions decoder_options_;
  terminal::TerminalEvents events_;
  bool asks_ = false;           // the terminal is asked questions
  bool queries_sent_ = false;   // the start's questions have gone
  bool reply_awaited_ = false;  // the start's queries not yet all answered
  // The terminal's shortcuts, REP as its entry claims it; the trial's place
  // while its reports are awaited.
  terminal::Capabilities caps_;
  bool in_screen_ = false, in_tmux_ = false;  // inside GNU screen, tmux
  std::optional<terminal::TerminalCell> trial_place_;
  long queries_sent_ms_ = 0;    // when they went out
  int cursor_style_ = -1;       // the terminal's own, as it told it
  long last_byte_ms_ = 0;
  bool linux_console_ = false;
  bool mouse_on_ = false;      // the question waits
  // Under GNU screen: the outer terminal asked for its status while the
  // question waits, so that a lone ESC screen holds comes through.
  bool ask_status_ = false;
  bool status_answered_ = false;  // a status reply has come
  long status_asked_ms_ = -1;     // when the unanswered question went out
  // Frames on a slow link: asked after each frame where the terminal
  // answers (frame_pacing.h); a newer screen waiting to be drawn.
  FramePacing pacing_;
  bool frame_due_ = false;
  bool ending_ = false;        // in the destructor: nothing may throw
  int bell_hertz_ = -1, bell_milliseconds_ = -1;
};

}  // namespace posix

#endif  // BUSYPLOT_POSIX_TERMINAL_CONSOLE_H_

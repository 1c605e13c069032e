// The terminal console. The signals (posix/signals.h) only set flags that
// the program's flow takes: at each wait, key read and write.
#include "posix/terminal_console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "console/exit_status.h"
#include "console/keys.h"
#include "posix/log_watch_posix.h"
#include "posix/terminal_settings.h"
#include "posix/repeat_trial.h"
#include "posix/signals.h"
#include "posix/terminfo.h"
#include "posix/wait_ready.h"
#include "posix/wake_plan.h"
#include "terminal/key_decoder.h"

namespace posix {

using terminal::Charset;
using terminal::FrameWriter;
using terminal::DecodeKeys;

using console::Cursor;
using console::CursorShape;
using console::Date;
using console::Input;
using console::RunEnded;
using console::Screen;
using console::kColumns;
using console::kRows;
namespace keys = console::keys;
namespace {

// An ending signal's status is kExitSignalBase plus its number; these two
// are the ones the documentation names.
static_assert(console::kExitHangUp == console::kExitSignalBase + SIGHUP);
static_assert(console::kExitTerminated == console::kExitSignalBase + SIGTERM);

// How long a click's release is waited for once the click has acted, so
// that no report is left for the shell.
constexpr int kReleaseWaitMs = 300;
// How long the end waits for the replies to the start's queries that are
// still on their way, so that none lands in the shell.
constexpr int kReplyWaitMs = 300;

constexpr char kMouseOn[] = "\x1b[?1000;1006h";
// While the question waits, Alt with a letter sent as ESC and the letter
// (xterm's metaSendsEscape), the terminal's own setting saved and restored.
constexpr char kMetaOn[] = "\x1b[?1036s\x1b[?1036h";
// GNU screen, while the mouse is reported, holds a lone ESC until the next
// bytes from the terminal it runs in, however long that takes. While the
// question waits there, the outer terminal is asked for its status (passed
// through screen as a device control string) whenever no byte has come for
// a moment: its reply brings a held ESC along. A terminal that does not
// answer within a second is not asked again.
// After a frame, on a terminal that answers queries: "have you read all
// this?" (DSR; answered ESC [ 0 n once it has). A frame drawn before the
// answer waits for it (up to a moment when it is due at once, then until
// it comes or its wait runs out, frame_pacing.h), and goes as the
// difference from what the terminal shows to the newest screen.
constexpr char kFrameQuestion[] = "\x1b[5n";
constexpr int kFrameCatchUpMs = 50;
constexpr char kStatusThroughScreen[] = "\x1bP\x1b[5n\x1b\\";
constexpr int kStatusEveryMs = 100;
constexpr int kStatusReplyWaitMs = 1000;

// The cursor style (DECRQSS), then the device attributes that every
// terminal answers, so that the end knows when no more replies will come.
constexpr char kQueries[] = "\x1bP$q q\x1b\\\x1b[c";
constexpr char kUnderlineShape[] = "\x1b[3 q";

long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

FrameWriter MakeWriter(const Screen& cells, int fd, Charset charset) {
  int columns, rows;
  QuerySize(fd, columns, rows);
  return FrameWriter(cells, columns, rows, charset);
}

}  // namespace

TerminalConsole::TerminalConsole(int input_fd, int output_fd, Charset charset)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      output_(output_fd),
      charset_(charset),
      writer_(MakeWriter(cells_, output_fd, charset)),
      escape_wait_ms_(EscapeWait()) {
  if (SignalHandlersInstalled()) throw std::logic_error("a terminal console is already open");
  if (tcgetattr(input_fd, &saved_modes_) != 0)
    throw std::system_error(errno, std::generic_category(), "tcgetattr");
  InstallSignalHandlers(input_fd, output_fd, saved_modes_);
  output_.OpenOwn();
  QuerySize(output_fd, columns_, rows_);

  raw_modes_ = RawModes(saved_modes_);
  // Keys typed before the start stay, as in the PC's keyboard buffer.
  tcsetattr(input_fd, TCSADRAIN, &raw_modes_);

  const char* term = std::getenv("TERM");
  linux_console_ = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  in_screen_ = IsSet("STY");
  in_tmux_ = IsSet("TMUX");
  // A code page 437 terminal (a board caller's program, ANSI.SYS and its
  // heirs) may print a device control string or a query it does not know:
  // it is asked nothing, and its cursor's shape is left alone.
  asks_ = !linux_console_ && charset != Charset::kCp437;
  // Screen is known by STY: it is often started with another TERM
  // (-T xterm-256color), and holds a lone ESC all the same.
  ask_status_ = asks_ && in_screen_;
  decoder_options_.cp437_bytes = charset == Charset::kCp437;
  // The cursor's shape is changed only once the terminal has told its own.
  writer_.SetCursorShapes(false);
  // The terminal's shortcuts, as its description names them and a
  // multiplexer in between honours them; REP only once the terminal has
  // shown that it repeats (the trial that goes with the first frame).
  caps_ = WithinMultiplexers(TerminfoCapabilities(term), in_screen_, in_tmux_);
  terminal::Capabilities safe = caps_;
  safe.repeat = terminal::RepeatGlyphs::kNone;
  writer_.SetCapabilities(safe);

  // Until the program first clears the screen, its cursor is wherever the
  // terminal's stood; ESC 8 brings it back there.
  cursor_ = Cursor{1, 1, CursorShape::kUnderline, true};
  try {
    WriteAll("\x1b" "7\x1b[?7l");
  } catch (const RunEnded& ended) {
    // A signal broke the first write: the run ends at its first wait, once
    // the console is whole (a constructor that throws has no destructor).
    if (ended.exit_code == console::kExitBreak) SetSignal(SignalFlag::kInterrupt);
    else SetEndingSignal(ended.exit_code - console::kExitSignalBase);
  }
}

TerminalConsole::~TerminalConsole() {
  ending_ = true;
  // The cursor the run ends with is the terminal's own, in its own shape.
  writer_.SetCursorShapes(false);
  // The last drawing gives the terminal its own colours back too.
  std::string bytes = writer_.Finish(cells_, cursor_);
  if (Changed(TerminalChange::kMouseReports)) bytes += kMouseOff;
  if (Changed(TerminalChange::kMetaSendsEscape)) bytes += kMetaRestore;
  if (writer_.ShapeChanged()) bytes += OwnCursorShape();
  // The crash handler sends all of kRestore; here what the last drawing
  // already left in place (a cursor shown) is not sent again.
  if (!writer_.CursorShown()) bytes += "\x1b[?25h";
  bytes += "\x1b[?7h";
  if (Changed(TerminalChange::kBellTone)) bytes += kRestoreBell;
  SetChanged(TerminalChange::kMouseReports, false);
  SetChanged(TerminalChange::kMetaSendsEscape, false);
  output_.WriteBounded(bytes);
  // Replies still on their way would reach the shell: wait for them, up to
  // a little after their questions went out (a terminal that answers none
  // has had that time already in a run of any length), and discard
  // whatever is left of the input.
  long replies_due_ms = -1;
  if (reply_awaited_) replies_due_ms = queries_sent_ms_ + kReplyWaitMs;
  if (status_asked_ms_ >= 0)
    replies_due_ms = std::max(replies_due_ms, status_asked_ms_ + kReplyWaitMs);
  if (pacing_.Unanswered() > 0)
    replies_due_ms = std::max(replies_due_ms, pacing_.LastAskedMs() + kReplyWaitMs);
  if (replies_due_ms >= 0) {
    const long left = std::clamp(replies_due_ms - NowMs(), 0L, static_cast<long>(kReplyWaitMs));
    ReadFor(static_cast<int>(left), [this] {
      return !reply_awaited_ && status_asked_ms_ < 0 && pacing_.Unanswered() == 0;
    });
  }
  HoldKeySignals();  // the signal keys these modes give back (signals.h)
  tcsetattr(input_fd_, TCSANOW, &saved_modes_);
  tcflush(input_fd_, TCIFLUSH);
  RemoveSignalHandlers();
}

void TerminalConsole::WriteAll(const std::string& bytes) {
  // Every drawing goes out here: from the first shape sent on, a crash
  // puts the terminal's own shape back too.
  if (writer_.ShapeChanged()) SetChanged(TerminalChange::kCursorShape, true);
  // Once Ctrl-Break is taken the run is ending: its "^C" waits for no
  // terminal that has stopped reading.
  if (breaking_) output_.WriteBounded(bytes);
  else output_.WriteAll(bytes);
}

void TerminalConsole::TakeResize() {
  if (!TakeSignal(SignalFlag::kResize)) return;
  int columns, rows;
  QuerySize(output_fd_, columns, rows);
  // A window dragged about sends many; only a new size repaints.
  if (columns == columns_ && rows == rows_) return;
  columns_ = columns, rows_ = rows;
  writer_.Resize(columns, rows);
}

void TerminalConsole::Repaint() {
  QuerySize(output_fd_, columns_, rows_);
  writer_.Resize(columns_, rows_);
  WriteAll(writer_.Render(cells_, cursor_));
}

void TerminalConsole::Flush() {
  TakeResize();
  if (pacing_.Awaiting()) {
    // The answer is due at once on a terminal that keeps up, and brings
    // this screen along; on a slow link it is not, and the screen waits:
    // keys change it meanwhile, and the newest goes when the answer comes.
    frame_due_ = true;
    ReadFor(std::min(kFrameCatchUpMs, FrameReplyLeft()), [this] { return !frame_due_; });
    return;
  }
  SendFrame();
}

std::string TerminalConsole::StartQueries() {
  if (!asks_ || queries_sent_) return "";
  std::string bytes;
  // The trial of REP goes where this frame draws, so that it leaves no
  // mark (the questions wait for a frame that draws); its answers come
  // before the device attributes.
  if (charset_ == Charset::kUtf8 && caps_.repeat != terminal::RepeatGlyphs::kNone) {
    trial_place_ = writer_.TwoCellsDrawnNext(cells_);
    if (!trial_place_) return "";
    bytes += RepeatTrial(*trial_place_);
    events_.cursor_reports_awaited = kRepeatTrialReports;
    writer_.LoseTrack();
  }
  queries_sent_ = true;
  reply_awaited_ = true;
  decoder_options_.expect_replies = true;
  queries_sent_ms_ = NowMs();
  return bytes + kQueries;
}

void TerminalConsole::TakeTrialReports() {
  if (!trial_place_ || events_.cursor_reports_awaited > 0) return;
  // Drawn without REP so far; from the next frame on, as the terminal showed.
  terminal::Capabilities caps = caps_;
  caps.repeat = RepeatSeen(events_.cursor_reports, *trial_place_);
  writer_.SetCapabilities(WithinMultiplexers(caps, in_screen_, in_tmux_));
  trial_place_.reset();
  events_.cursor_reports.clear();
}

void TerminalConsole::SendFrame() {
  frame_due_ = false;
  // The start's questions go with the first frame, in one round trip; it
  // waits for no answer.
  const std::string queries = StartQueries();
  std::string bytes = writer_.Render(cells_, cursor_);
  // Asked only once the terminal has shown that it answers (the start's
  // device attributes).
  if (!bytes.empty() && pacing_.Asks() && !ending_) {
    bytes += kFrameQuestion;
    pacing_.Asked(queries.size() + bytes.size(), NowMs());
  }
  WriteAll(queries + bytes);
}

int TerminalConsole::FrameReplyLeft() const {
  if (!pacing_.Awaiting()) return -1;
  return static_cast<int>(std::clamp(pacing_.DueMs() - NowMs(), 0L, FramePacing::kLongestWaitMs));
}

void TerminalConsole::GiveUpFrameReply() {
  pacing_.GiveUp();
  if (frame_due_ && !ending_) SendFrame();
}

void TerminalConsole::OnClear() { writer_.Clear(); }

void TerminalConsole::HandleSignals() {
  if (const int signal_number = TakeEndingSignal()) throw RunEnded{console::kExitSignalBase + signal_number};
  if (TakeSignal(SignalFlag::kStop)) Suspend();
  if (SignalPending(SignalFlag::kContinue)) TakeBack();
  if (SignalPending(SignalFlag::kResize)) Flush();
}

void TerminalConsole::Suspend() {
  // The shell's prompt goes below the screen, with the terminal's own modes.
  std::string bytes = "\x1b[" + std::to_string(std::min(rows_, kRows)) + ";1H\r\n";
  if (Changed(TerminalChange::kMouseReports)) bytes += kMouseOff;
  if (Changed(TerminalChange::kMetaSendsEscape)) bytes += kMetaRestore;
  bytes += kRestore;
  if (writer_.ShapeChanged()) bytes += OwnCursorShape();
  if (Changed(TerminalChange::kBellTone)) bytes += kRestoreBell;
  WriteAll(bytes);
  tcsetattr(input_fd_, TCSANOW, &saved_modes_);
  StopUntilContinued();
  TakeBack();
}

void TerminalConsole::TakeBack() {
  TakeSignal(SignalFlag::kContinue);  // whatever continued the run
  tcsetattr(input_fd_, TCSANOW, &raw_modes_);
  // Whatever the shell did meanwhile: the modes of the run again, and every
  // cell repainted.
  std::string bytes = "\x1b[?7l";
  if (!writer_.CursorShown()) bytes += "\x1b[?25l";
  if (writer_.ShapeChanged()) bytes += kUnderlineShape;
  if (Changed(TerminalChange::kMetaSendsEscape)) bytes += kMetaOn;
  if (Changed(TerminalChange::kMouseReports)) bytes += kMouseOn;
  WriteAll(bytes);
  writer_.LoseTrack();
  Repaint();
}

bool TerminalConsole::WaitForInput(int timeout_ms) {
  pollfd fds[3] = {{input_fd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0},
                   {watch_ ? watch_->fd() : -1, POLLIN, 0}};
  const int ready = WaitReady(fds, watch_ ? 3 : 2, timeout_ms);
  wait_timed_out_ = ready == 0;
  if (ready <= 0) return false;
  if (fds[2].revents) TakeWatch();
  if (fds[1].revents) DrainSignalWake();
  // A hang-up reads as end of file, which ReadBytes reports.
  return fds[0].revents != 0;
}

bool TerminalConsole::ReadBytes() {
  char buffer[4096];
  const ssize_t n = read(input_fd_, buffer, sizeof buffer);
  if (n > 0) {
    unread_.append(buffer, static_cast<size_t>(n));
    last_byte_ms_ = NowMs();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    if (ending_) return false;
    throw RunEnded{console::kExitHangUp};  // the terminal has hung up
  }
  return true;
}

void TerminalConsole::Decode(bool idle) {
  std::vector<Input> decoded;
  unread_.erase(0, DecodeKeys(unread_, idle, decoded, decoder_options_, &events_));
  // Ctrl-Break empties the PC's keyboard buffer as it is pressed: the keys
  // before it that no step has taken yet never act.
  const auto is_break = [](const Input& in) { return in.kind == Input::Kind::kBreak; };
  const auto last_break = std::find_if(decoded.rbegin(), decoded.rend(), is_break);
  if (last_break != decoded.rend()) {
    keys_.clear();
    decoded.erase(decoded.begin(), last_break.base() - 1);
  }
  keys_.insert(keys_.end(), decoded.begin(), decoded.end());
  if (events_.cursor_style >= 0) {
    cursor_style_ = events_.cursor_style;
    events_.cursor_style = -1;
    SetOwnCursorShape("\x1b[" + std::to_string(cursor_style_) + " q");
    if (!writer_.ShapeChanged()) writer_.SetCursorShapes(true);
  }
  if (events_.status_report) {
    events_.status_report = false;
    if (pacing_.Unanswered() > 0) {
      // The answer to a frame's question, the oldest unanswered: once the
      // terminal has read the frame awaited, the newest screen may go.
      if (pacing_.Answer(NowMs()) && frame_due_ && !ending_) SendFrame();
    } else {
      status_asked_ms_ = -1;
      status_answered_ = true;
    }
  }
  if (events_.device_attributes) {
    events_.device_attributes = false;
    reply_awaited_ = false;
    if (asks_) pacing_.Enable();
  }
  TakeTrialReports();
  if (events_.repaint) {
    events_.repaint = false;
    if (!ending_) Repaint();
  }
}

WaitState TerminalConsole::WaitingOn(long deadline_ms) const {
  WaitState state;
  state.now_ms = NowMs();
  state.deadline_ms = deadline_ms;
  if (!unread_.empty()) state.key_cut_ms = last_byte_ms_;
  state.escape_wait_ms = escape_wait_ms_;
  state.frame_due_ms = pacing_.DueMs();
  // Screen holds a lone ESC while the question waits: the outer terminal's
  // reply to a status request, asked whenever no byte has come for a
  // moment, brings it along.
  if (mouse_on_ && ask_status_ && unread_.empty()) state.ask_every_ms = kStatusEveryMs;
  if (const int check_ms = watch_ ? watch_->CheckDueMs() : -1; check_ms >= 0)
    state.check_due_ms = state.now_ms + check_ms;
  return state;
}

bool TerminalConsole::WaitOnce(long deadline_ms) {
  const WakePlan plan = PlanWake(WaitingOn(deadline_ms));
  if (plan.timeout_ms != 0) {
    if (WaitForInput(plan.timeout_ms)) {
      if (!ReadBytes()) return false;
      Decode(false);
      return true;
    }
    // Woken by a signal, which the caller takes.
    if (!wait_timed_out_) return true;
  }
  switch (plan.reason) {
    case Wake::kSettleEscape:
      Decode(true);
      break;
    case Wake::kFrameReply:
      GiveUpFrameReply();
      break;
    case Wake::kAskStatus:
      AskStatus();
      break;
    case Wake::kCheckLog:
      TakeWatch();
      break;
    case Wake::kDeadline:
      return false;
    case Wake::kInput:
      break;
  }
  return true;
}

template <typename Done>
void TerminalConsole::ReadFor(int milliseconds, Done done) {
  const long deadline = NowMs() + std::max(milliseconds, 0);
  for (;;) {
    if (!ending_) HandleSignals();
    if (done() || !WaitOnce(deadline)) return;
  }
}

void TerminalConsole::TakeWatch() {
  if (!watch_->Take()) return;
  NoteChange();
  change_came_ = true;
}

Input TerminalConsole::TakeKey() {
  Input next = keys_.front();
  keys_.pop_front();
  if (next.kind == Input::Kind::kBreak) breaking_ = true;
  // In the question, "ä" is Alt-D from a terminal that sends Alt with a
  // letter as the letter with its eighth bit set (xterm's and mlterm's
  // default): d is 0x64, 0xE4 is "ä", code page 437 code 0x84. A real
  // "ä" would only beep there.
  const uint8_t meta_d = charset_ == Charset::kCp437 ? 0xE4 : 0x84;
  if (mouse_on_ && !next.extended && next.kind == Input::Kind::kKey && next.code == meta_d)
    next = Input::Extended(keys::kAltD);
  return next;
}

Input TerminalConsole::NextInput() {
  for (;;) {
    HandleSignals();
    if (change_came_) {
      change_came_ = false;
      return Input::FileChanged();
    }
    if (TakeSignal(SignalFlag::kInterrupt)) {
      breaking_ = true;
      return Input::Break();
    }
    if (!keys_.empty()) return TakeKey();
    WaitOnce(-1);
  }
}

bool TerminalConsole::InputWaiting() {
  HandleSignals();
  if (SignalPending(SignalFlag::kInterrupt) || !keys_.empty()) return true;
  if (watch_ && watch_->CheckDueMs() == 0) TakeWatch();
  if (WaitForInput(0)) {
    ReadBytes();
    Decode(false);
  }
  if (keys_.empty() && !unread_.empty() && NowMs() - last_byte_ms_ >= escape_wait_ms_) Decode(true);
  return !keys_.empty();
}

void TerminalConsole::DiscardInput() {
  tcflush(input_fd_, TCIFLUSH);
  unread_.clear();
  keys_.clear();
}

void TerminalConsole::Wait(int milliseconds) {
  Flush();
  ReadFor(milliseconds, [] { return false; });
}

void TerminalConsole::Tone(int hertz, int milliseconds) {
  TakeResize();
  std::string bytes = writer_.Render(cells_, cursor_);
  if (linux_console_ && (hertz != bell_hertz_ || milliseconds != bell_milliseconds_)) {
    bytes += "\x1b[10;" + std::to_string(hertz) + "]\x1b[11;" + std::to_string(milliseconds) + "]";
    bell_hertz_ = hertz, bell_milliseconds_ = milliseconds;
    SetChanged(TerminalChange::kBellTone, true);
  }
  WriteAll(bytes + "\a");
  Wait(milliseconds);
}

void TerminalConsole::Bell() {
  TakeResize();
  WriteAll(writer_.Render(cells_, cursor_) + "\a");
}

Date TerminalConsole::Today() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void TerminalConsole::AskStatus() {
  if (status_asked_ms_ >= 0) {
    if (NowMs() - status_asked_ms_ < kStatusReplyWaitMs) return;
    // No reply: a terminal that never answered is not asked again; one that
    // did is asked anew (screen may have been detached meanwhile).
    status_asked_ms_ = -1;
    if (!status_answered_) {
      ask_status_ = false;
      return;
    }
  }
  status_asked_ms_ = NowMs();
  WriteAll(kStatusThroughScreen);
}

void TerminalConsole::EnableMouse(bool on) {
  if (on == mouse_on_) return;
  mouse_on_ = on;
  std::string bytes;
  if (on) {
    events_.mouse_down = -1;
    if (!linux_console_) {
      bytes += kMetaOn;
      SetChanged(TerminalChange::kMetaSendsEscape, true);
    }
    bytes += kMouseOn;
    SetChanged(TerminalChange::kMouseReports, true);
    WriteAll(bytes);
    return;
  }
  // A click acts on its press: its release, a few milliseconds behind, is
  // read here rather than left for whoever reads the terminal next.
  if (Changed(TerminalChange::kMouseReports) && events_.mouse_down == 1)
    ReadFor(kReleaseWaitMs, [this] { return events_.mouse_down != 1; });
  if (Changed(TerminalChange::kMouseReports)) bytes += kMouseOff;
  if (Changed(TerminalChange::kMetaSendsEscape)) bytes += kMetaRestore;
  SetChanged(TerminalChange::kMouseReports, false);
  SetChanged(TerminalChange::kMetaSendsEscape, false);
  WriteAll(bytes);
}

void TerminalConsole::EmitLine(const std::string& text, const Cursor& line_start) {
  TakeResize();
  // The line's cells are in screen memory already: present them, and the
  // cursor after them.
  std::string bytes = writer_.Render(cells_, cursor_, /*place_hidden_cursor=*/true);
  if (cursor_.start_position) {
    // Not in screen memory: written where the terminal's cursor stood at
    // start, which then moves on to the next line (saved again for ESC 8).
    bytes += writer_.TextBytes(text) + "\r\n\x1b" "7";
    writer_.LoseTrack();
  } else if (line_start.row == kRows) {
    // The PC scrolls after a line on its last row; so does the terminal.
    bytes += "\r\n";
    writer_.LoseTrack();
  }
  WriteAll(bytes);
}

}  // namespace posix

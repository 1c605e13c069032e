// The terminal console. Signal handlers only set flags and wake the input
// wait through a pipe (the crash handlers only write the restore bytes and
// reset the terminal modes); everything else happens in the program's flow.
#include "console/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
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

#include "console/cp437.h"
#include "console/key_decoder.h"

namespace console {
namespace {

// How long a lone ESC waits for the rest of an escape sequence.
constexpr int kEscapeWaitMs = 50;

// Colours, cursor and auto-wrap as a shell expects them.
constexpr char kRestore[] = "\x1b[m\x1b[?25h\x1b[?7h";
constexpr char kMouseOn[] = "\x1b[?1000;1006h";
constexpr char kMouseOff[] = "\x1b[?1000;1006l";
// The Linux console's bell pitch and length back to their defaults.
constexpr char kRestoreBell[] = "\x1b[10]\x1b[11]";
constexpr char kRestoreShape[] = "\x1b[0 q";  // the terminal's own cursor shape

// Process-wide state for the signal handlers: there is one terminal.
bool g_open = false;
int g_input_fd = 0, g_output_fd = 1;
termios g_saved_modes;
int g_wake_pipe[2] = {-1, -1};
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_ending_signal = 0;
volatile sig_atomic_t g_bell_changed = 0;
volatile sig_atomic_t g_mouse_on = 0;
volatile sig_atomic_t g_shape_changed = 0;

constexpr int kFlagSignals[] = {SIGWINCH, SIGINT, SIGTERM, SIGHUP};
// Every other signal whose default action ends the process (with a core
// dump or without): each ends the run as it would, with the terminal given
// back first.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGQUIT,
                                 SIGTRAP, SIGSYS,  SIGXCPU,   SIGXFSZ, SIGUSR1, SIGUSR2,
                                 SIGALRM, SIGPROF, SIGVTALRM, SIGPIPE};
struct sigaction g_previous[NSIG];

void Wake() {
  const int saved_errno = errno;
  if (g_wake_pipe[1] >= 0) (void)!write(g_wake_pipe[1], "", 1);
  errno = saved_errno;
}

extern "C" void OnFlagSignal(int signal_number) {
  if (signal_number == SIGWINCH) g_resized = 1;
  else if (signal_number == SIGINT) g_interrupted = 1;
  else g_ending_signal = signal_number;
  Wake();
}

extern "C" void OnCrashSignal(int signal_number) {
  if (g_mouse_on) (void)!write(g_output_fd, kMouseOff, sizeof kMouseOff - 1);
  (void)!write(g_output_fd, kRestore, sizeof kRestore - 1);
  if (g_shape_changed) (void)!write(g_output_fd, kRestoreShape, sizeof kRestoreShape - 1);
  if (g_bell_changed) (void)!write(g_output_fd, kRestoreBell, sizeof kRestoreBell - 1);
  tcsetattr(g_input_fd, TCSANOW, &g_saved_modes);
  // Whatever handled the signal before us (the default: a core dump) now
  // does so; the signal is not blocked here (SA_NODEFER).
  sigaction(signal_number, &g_previous[signal_number], nullptr);
  raise(signal_number);
}

void InstallHandler(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, nullptr, &g_previous[signal_number]);
  // A signal ignored when we started (nohup, a background job) stays so.
  if (g_previous[signal_number].sa_handler == SIG_IGN && signal_number != SIGWINCH) return;
  sigaction(signal_number, &action, nullptr);
}

long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

void DrainWakePipe() {
  char sink[64];
  while (read(g_wake_pipe[0], sink, sizeof sink) > 0) {
  }
}

// The terminal's size; 80 x 25 when it does not say.
void QuerySize(int fd, int& columns, int& rows) {
  winsize size{};
  columns = kColumns, rows = kRows;
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
    columns = size.ws_col, rows = size.ws_row;
}

FrameWriter MakeWriter(const Screen& cells, int fd, Charset charset) {
  int columns, rows;
  QuerySize(fd, columns, rows);
  return FrameWriter(cells, columns, rows, charset);
}

}  // namespace

bool StartedOnTerminal() { return isatty(0) == 1 && isatty(1) == 1; }

TerminalConsole::TerminalConsole(int input_fd, int output_fd, Charset charset)
    : input_fd_(input_fd), output_fd_(output_fd), writer_(MakeWriter(cells_, output_fd, charset)) {
  if (g_open) throw std::logic_error("a terminal console is already open");
  if (tcgetattr(input_fd, &g_saved_modes) != 0)
    throw std::system_error(errno, std::generic_category(), "tcgetattr");
  if (pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
  g_open = true;
  g_input_fd = input_fd, g_output_fd = output_fd;
  g_resized = 0;
  g_interrupted = 0;
  g_ending_signal = 0;
  g_bell_changed = 0;
  g_mouse_on = 0;
  g_shape_changed = 0;

  for (int s : kCrashSignals) InstallHandler(s, OnCrashSignal, SA_NODEFER);
  // SA_RESTART keeps the file operations free of EINTR; the input wait is
  // woken through the pipe instead.
  for (int s : kFlagSignals) InstallHandler(s, OnFlagSignal, SA_RESTART);

  termios raw = g_saved_modes;
  raw.c_iflag &= ~(IXON       // Ctrl-S and Ctrl-Q are keys, not flow control
                   | ICRNL    // Enter arrives as it is sent (CR)
                   | INLCR | IGNCR
                   | ISTRIP   // keep the eighth bit: UTF-8
                   | BRKINT   // a line break condition sends no signal
                   | PARMRK | INPCK);
  raw.c_oflag &= ~OPOST;      // LF is a plain move down; the writer sends CR
  raw.c_lflag &= ~(ECHO       // keys are not shown
                   | ICANON   // bytes come as they are typed, not by lines
                   | ISIG     // Ctrl-C arrives as a key (the PC's Ctrl-Break)
                   | IEXTEN); // Ctrl-V and Ctrl-O arrive as keys too
  raw.c_cc[VMIN] = 1;         // a read returns as soon as a byte is there
  raw.c_cc[VTIME] = 0;
  // Keys typed before the start stay, as in the PC's keyboard buffer.
  tcsetattr(input_fd, TCSADRAIN, &raw);

  const char* term = std::getenv("TERM");
  linux_console_ = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  writer_.SetCursorShapes(!linux_console_);

  // Until the program first clears the screen, its cursor is wherever the
  // terminal's stood; ESC 8 brings it back there.
  cursor_ = Cursor{1, 1, CursorShape::kUnderline, true};
  WriteAll("\x1b" "7\x1b[?7l");
}

TerminalConsole::~TerminalConsole() {
  // The cursor the run ends with is the terminal's own, in its own shape.
  writer_.SetCursorShapes(false);
  // The last drawing gives the terminal its own colours back too.
  std::string bytes = writer_.Finish(cells_, cursor_);
  if (g_mouse_on) bytes += kMouseOff;
  if (writer_.ShapeChanged()) bytes += kRestoreShape;
  // The crash handler sends all of kRestore; here what the last drawing
  // already left in place (a cursor shown) is not sent again.
  if (!writer_.CursorShown()) bytes += "\x1b[?25h";
  bytes += "\x1b[?7h";
  if (g_bell_changed) bytes += kRestoreBell;
  WriteAll(bytes);
  tcsetattr(input_fd_, TCSADRAIN, &g_saved_modes);
  for (int s : kFlagSignals) sigaction(s, &g_previous[s], nullptr);
  for (int s : kCrashSignals) sigaction(s, &g_previous[s], nullptr);
  close(g_wake_pipe[0]);
  close(g_wake_pipe[1]);
  g_wake_pipe[0] = g_wake_pipe[1] = -1;
  g_open = false;
}

void TerminalConsole::WriteAll(const std::string& bytes) {
  // Every drawing goes out here: from the first shape sent on, a crash
  // puts the terminal's own shape back too.
  if (writer_.ShapeChanged()) g_shape_changed = 1;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(output_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{output_fd_, POLLOUT, 0};
      poll(&out, 1, -1);
    } else if (!(n < 0 && errno == EINTR)) {
      return;  // the terminal has gone (EIO after a hang-up): nothing to show
    }
  }
}

void TerminalConsole::TakeResize() {
  if (!g_resized) return;
  g_resized = 0;
  int columns, rows;
  QuerySize(output_fd_, columns, rows);
  writer_.Resize(columns, rows);
}

void TerminalConsole::Flush() {
  TakeResize();
  WriteAll(writer_.Render(cells_, cursor_));
}

void TerminalConsole::OnClear() { writer_.Clear(); }

void TerminalConsole::HandleSignals() {
  if (g_ending_signal) {
    const int signal_number = g_ending_signal;
    g_ending_signal = 0;
    throw RunEnded{128 + signal_number};
  }
  if (g_resized) Flush();
}

bool TerminalConsole::WaitForInput(int timeout_ms) {
  pollfd fds[2] = {{input_fd_, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
  const int ready = poll(fds, 2, timeout_ms);
  wait_timed_out_ = ready == 0;
  if (ready <= 0) return false;
  if (fds[1].revents) DrainWakePipe();
  // A hang-up reads as end of file, which ReadBytes reports.
  return fds[0].revents != 0;
}

void TerminalConsole::ReadBytes() {
  char buffer[4096];
  const ssize_t n = read(input_fd_, buffer, sizeof buffer);
  if (n > 0) {
    unread_.append(buffer, static_cast<size_t>(n));
    last_byte_ms_ = NowMs();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    throw RunEnded{128 + SIGHUP};  // the terminal has hung up
  }
}

void TerminalConsole::Decode(bool idle) {
  std::vector<Input> decoded;
  unread_.erase(0, DecodeKeys(unread_, idle, decoded));
  keys_.insert(keys_.end(), decoded.begin(), decoded.end());
}

int TerminalConsole::MillisecondsSinceLastByte() const {
  return static_cast<int>(std::min(NowMs() - last_byte_ms_, 1000000L));
}

Input TerminalConsole::NextInput() {
  for (;;) {
    HandleSignals();
    if (g_interrupted) {
      g_interrupted = 0;
      return Input::Break();
    }
    if (!keys_.empty()) {
      const Input next = keys_.front();
      keys_.pop_front();
      return next;
    }
    if (unread_.empty()) {
      if (!WaitForInput(-1)) continue;
    } else {
      // Part of a key: the rest comes at once, or it was a lone ESC.
      const int left = kEscapeWaitMs - MillisecondsSinceLastByte();
      if (left <= 0 || !WaitForInput(left)) {
        // The wait running its full time settles it too, for a clock that
        // does not move (a frozen faketime).
        if (wait_timed_out_ || MillisecondsSinceLastByte() >= kEscapeWaitMs) Decode(true);
        continue;
      }
    }
    ReadBytes();
    Decode(false);
  }
}

bool TerminalConsole::InputWaiting() {
  HandleSignals();
  if (g_interrupted || !keys_.empty()) return true;
  if (WaitForInput(0)) {
    ReadBytes();
    Decode(false);
  }
  if (keys_.empty() && !unread_.empty() && MillisecondsSinceLastByte() >= kEscapeWaitMs)
    Decode(true);
  return !keys_.empty();
}

void TerminalConsole::DiscardInput() {
  tcflush(input_fd_, TCIFLUSH);
  unread_.clear();
  keys_.clear();
}

void TerminalConsole::Wait(int milliseconds) {
  Flush();
  const long deadline = NowMs() + std::max(milliseconds, 0);
  for (;;) {
    HandleSignals();
    const long left = deadline - NowMs();
    if (left <= 0) return;
    // Only the wake pipe: keys typed meanwhile wait for the next read.
    pollfd wake{g_wake_pipe[0], POLLIN, 0};
    const int ready = poll(&wake, 1, static_cast<int>(left));
    // A wait that ran its full time is over, whatever the clock says (it
    // may be a frozen faketime).
    if (ready == 0) return;
    if (ready > 0) DrainWakePipe();
  }
}

void TerminalConsole::Tone(int hertz, int milliseconds) {
  TakeResize();
  std::string bytes = writer_.Render(cells_, cursor_);
  if (linux_console_ && (hertz != bell_hertz_ || milliseconds != bell_milliseconds_)) {
    bytes += "\x1b[10;" + std::to_string(hertz) + "]\x1b[11;" + std::to_string(milliseconds) + "]";
    bell_hertz_ = hertz, bell_milliseconds_ = milliseconds;
    g_bell_changed = 1;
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

void TerminalConsole::EnableMouse(bool on) {
  WriteAll(on ? kMouseOn : kMouseOff);
  g_mouse_on = on;
}

void TerminalConsole::EmitLine(const std::string& text, const Cursor& line_start) {
  TakeResize();
  // The line's cells are in screen memory already: present them, and the
  // cursor after them.
  std::string bytes = writer_.Render(cells_, cursor_, /*place_hidden_cursor=*/true);
  if (cursor_.start_position) {
    // Not in screen memory: written where the terminal's cursor stood at
    // start, which then moves on to the next line (saved again for ESC 8).
    bytes += ToUtf8(text) + "\r\n\x1b" "7";
    writer_.LoseTrack();
  } else if (line_start.row == kRows) {
    // The PC scrolls after a line on its last row; so does the terminal.
    bytes += "\r\n";
    writer_.LoseTrack();
  }
  WriteAll(bytes);
}

}  // namespace console

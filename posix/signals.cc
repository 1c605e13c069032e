// The signal handlers and the process-wide flags they set. Only
// async-signal-safe calls happen in a handler.
#include "posix/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

namespace posix {
namespace {

bool g_open = false;
int g_input_fd = 0, g_output_fd = 1;
termios g_saved_modes;
int g_wake_pipe[2] = {-1, -1};
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_ending_signal = 0;
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_bell_changed = 0;
volatile sig_atomic_t g_mouse_on = 0;
volatile sig_atomic_t g_meta_on = 0;
volatile sig_atomic_t g_shape_changed = 0;
// The terminal's own cursor style as it told it, as bytes that set it.
char g_restore_shape[16] = "";
size_t g_restore_shape_length = 0;

// Signals that end the run interrupt what blocks (a write to a terminal that
// stopped reading); the others restart it.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kOtherFlagSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};
// Every other signal whose default action ends the process (with a core
// dump or without): each ends the run as it would, with the terminal given
// back first.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGQUIT,
                                 SIGTRAP, SIGSYS,  SIGXCPU,   SIGXFSZ, SIGUSR1, SIGUSR2,
                                 SIGALRM, SIGPROF, SIGVTALRM, SIGPIPE};
struct sigaction g_previous[NSIG];
// The signals the terminal's keys send where its modes have ISIG; those of
// them HoldKeySignals blocked (any that were blocked before stay so).
constexpr int kKeySignals[] = {SIGINT, SIGQUIT, SIGTSTP};
sigset_t g_held;
bool g_holding = false;

volatile sig_atomic_t& FlagOf(SignalFlag flag) {
  switch (flag) {
    case SignalFlag::kResize: return g_resized;
    case SignalFlag::kInterrupt: return g_interrupted;
    case SignalFlag::kStop: return g_stop;
    case SignalFlag::kContinue: break;
  }
  return g_continued;
}

volatile sig_atomic_t& FlagOf(TerminalChange change) {
  switch (change) {
    case TerminalChange::kMouseReports: return g_mouse_on;
    case TerminalChange::kMetaSendsEscape: return g_meta_on;
    case TerminalChange::kBellTone: return g_bell_changed;
    case TerminalChange::kCursorShape: break;
  }
  return g_shape_changed;
}

void Wake() {
  const int saved_errno = errno;
  if (g_wake_pipe[1] >= 0) (void)!write(g_wake_pipe[1], "", 1);
  errno = saved_errno;
}

extern "C" void OnFlagSignal(int signal_number) {
  if (signal_number == SIGWINCH) g_resized = 1;
  else if (signal_number == SIGINT) g_interrupted = 1;
  else if (signal_number == SIGTSTP) g_stop = 1;
  else if (signal_number == SIGCONT) g_continued = 1;
  else g_ending_signal = signal_number;
  Wake();
}

void WriteOnce(const char* bytes, size_t length) { (void)!write(g_output_fd, bytes, length); }

extern "C" void OnCrashSignal(int signal_number) {
  // A terminal that stopped reading must not hold the process.
  const int flags = fcntl(g_output_fd, F_GETFL);
  if (flags >= 0) fcntl(g_output_fd, F_SETFL, flags | O_NONBLOCK);
  if (g_mouse_on) WriteOnce(kMouseOff, sizeof kMouseOff - 1);
  if (g_meta_on) WriteOnce(kMetaRestore, sizeof kMetaRestore - 1);
  WriteOnce(kRestore, sizeof kRestore - 1);
  if (g_shape_changed) WriteOnce(g_restore_shape, g_restore_shape_length);
  if (g_bell_changed) WriteOnce(kRestoreBell, sizeof kRestoreBell - 1);
  if (flags >= 0) fcntl(g_output_fd, F_SETFL, flags);
  tcsetattr(g_input_fd, TCSANOW, &g_saved_modes);
  tcflush(g_input_fd, TCIFLUSH);
  // Whatever handled the signal before us (the default: a core dump) now
  // does so; the signal is not blocked here (SA_NODEFER).
  sigaction(signal_number, &g_previous[signal_number], nullptr);
  raise(signal_number);
}

void InstallHandler(int signal_number, void (*handler)(int), int flags, bool save = true) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  if (save) sigaction(signal_number, nullptr, &g_previous[signal_number]);
  // A signal ignored when we started (nohup, a background job) stays so.
  if (g_previous[signal_number].sa_handler == SIG_IGN && signal_number != SIGWINCH) return;
  sigaction(signal_number, &action, nullptr);
}

// Ends a hold: a key's signal that came during it belonged to the run that
// ended, and is dropped rather than delivered to the next one.
void ReleaseKeySignals() {
  if (!g_holding) return;
  g_holding = false;
  sigset_t pending;
  sigpending(&pending);
  const timespec no_wait{};
  for (int s : kKeySignals) {
    if (!sigismember(&g_held, s) || !sigismember(&pending, s)) continue;
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, s);
    sigtimedwait(&one, nullptr, &no_wait);
  }
  sigprocmask(SIG_UNBLOCK, &g_held, nullptr);
}

}  // namespace

void InstallSignalHandlers(int input_fd, int output_fd, const termios& saved_modes) {
  if (pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::system_error(errno, std::generic_category(), "pipe2");
  ReleaseKeySignals();
  g_open = true;
  g_input_fd = input_fd, g_output_fd = output_fd;
  g_saved_modes = saved_modes;
  g_resized = 0;
  g_interrupted = 0;
  g_ending_signal = 0;
  g_stop = 0;
  g_continued = 0;
  g_bell_changed = 0;
  g_mouse_on = 0;
  g_meta_on = 0;
  g_shape_changed = 0;
  g_restore_shape_length = 0;

  for (int s : kCrashSignals) InstallHandler(s, OnCrashSignal, SA_NODEFER);
  // SA_RESTART keeps the file operations and the drawing going through a
  // resize or a stop; the input wait is woken through the pipe instead.
  for (int s : kOtherFlagSignals) InstallHandler(s, OnFlagSignal, SA_RESTART);
  for (int s : kEndingSignals) InstallHandler(s, OnFlagSignal, 0);
}

void RemoveSignalHandlers() {
  for (int s : kEndingSignals) sigaction(s, &g_previous[s], nullptr);
  for (int s : kOtherFlagSignals) sigaction(s, &g_previous[s], nullptr);
  for (int s : kCrashSignals) sigaction(s, &g_previous[s], nullptr);
  close(g_wake_pipe[0]);
  close(g_wake_pipe[1]);
  g_wake_pipe[0] = g_wake_pipe[1] = -1;
  g_open = false;
}

void HoldKeySignals() {
  if (g_holding) return;
  // Blocked rather than ignored or handled on: a signal held is lost with
  // the process, whatever handler or default it would meet, and none is
  // changed for whatever the process does after the run. The process has
  // one thread, so its mask is the process's.
  sigset_t keys, before;
  sigemptyset(&keys);
  for (int s : kKeySignals) sigaddset(&keys, s);
  sigprocmask(SIG_BLOCK, &keys, &before);
  sigemptyset(&g_held);
  for (int s : kKeySignals)
    if (!sigismember(&before, s)) sigaddset(&g_held, s);
  g_holding = true;
}

bool SignalHandlersInstalled() { return g_open; }

int SignalWakeFd() { return g_wake_pipe[0]; }

void DrainSignalWake() {
  char sink[64];
  while (read(g_wake_pipe[0], sink, sizeof sink) > 0) {
  }
}

bool SignalPending(SignalFlag flag) { return FlagOf(flag) != 0; }

bool TakeSignal(SignalFlag flag) {
  volatile sig_atomic_t& set = FlagOf(flag);
  if (!set) return false;
  set = 0;
  return true;
}

void SetSignal(SignalFlag flag) { FlagOf(flag) = 1; }

int TakeEndingSignal() {
  const int signal_number = g_ending_signal;
  if (signal_number) g_ending_signal = 0;
  return signal_number;
}

void SetEndingSignal(int signal_number) { g_ending_signal = signal_number; }

void StopUntilContinued() {
  struct sigaction stop;
  std::memset(&stop, 0, sizeof stop);
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  raise(SIGTSTP);
  InstallHandler(SIGTSTP, OnFlagSignal, SA_RESTART, /*save=*/false);
}

void SetChanged(TerminalChange change, bool on) { FlagOf(change) = on ? 1 : 0; }

bool Changed(TerminalChange change) { return FlagOf(change) != 0; }

void SetOwnCursorShape(const std::string& bytes) {
  if (bytes.size() >= sizeof g_restore_shape) {
    g_restore_shape_length = 0;
    return;
  }
  std::memcpy(g_restore_shape, bytes.data(), bytes.size());
  g_restore_shape_length = bytes.size();
}

std::string OwnCursorShape() { return std::string(g_restore_shape, g_restore_shape_length); }

FileSizeSignalIgnored::FileSizeSignalIgnored() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &previous_);
}

FileSizeSignalIgnored::~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &previous_, nullptr); }

PipeSignalIgnored::PipeSignalIgnored() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous_);
}

PipeSignalIgnored::~PipeSignalIgnored() { sigaction(SIGPIPE, &previous_, nullptr); }

}  // namespace posix

// The terminal console's signal handling. The handlers only set flags and
// wake the input wait through a pipe; the program's flow takes the flags.
// A crash signal's handler gives the terminal back (the bytes below, what
// the console noted as changed, the modes saved at the start) and then lets
// the signal act as it would have. The state is the process's: one console
// at a time installs the handlers.
#ifndef BUSYPLOT_POSIX_SIGNALS_H_
#define BUSYPLOT_POSIX_SIGNALS_H_

#include <signal.h>
#include <termios.h>

#include <string>

namespace posix {

// Colours, cursor and auto-wrap as a shell expects them.
inline constexpr char kRestore[] = "\x1b[m\x1b[?25h\x1b[?7h";
inline constexpr char kMouseOff[] = "\x1b[?1000;1006l";
// xterm's metaSendsEscape as the terminal had it before.
inline constexpr char kMetaRestore[] = "\x1b[?1036r";
// The Linux console's bell pitch and length back to their defaults.
inline constexpr char kRestoreBell[] = "\x1b[10]\x1b[11]";

// Installs the handlers for a console on `input_fd` and `output_fd`, whose
// own modes are `saved_modes`; every flag and change starts cleared. Throws
// std::system_error when the wake pipe cannot be made.
void InstallSignalHandlers(int input_fd, int output_fd, const termios& saved_modes);
// Gives every signal back to what handled it before and closes the pipe.
void RemoveSignalHandlers();
bool SignalHandlersInstalled();

// The run's end: from here to the process's end SIGINT, SIGQUIT and SIGTSTP
// are blocked. Called before the terminal's own modes are given back, whose
// Ctrl-C, Ctrl-\ and Ctrl-Z send them again: one typed while the process
// ends (the tail of a paste) then dies with it, and the run ends with its
// own status, where it would otherwise be killed (130, 131) or stopped once
// the handlers are gone. Blocked rather than handled on: SIGQUIT's handler
// ends by the signal, and a handler would outlive the console it serves.
// The next InstallSignalHandlers drops what came meanwhile and unblocks
// them.
void HoldKeySignals();

// Readable once a handler has run: the input wait polls it beside the
// terminal, then drains it.
int SignalWakeFd();
void DrainSignalWake();

// The signals the program's flow acts on. Each flag stays set until taken.
enum class SignalFlag {
  kResize,     // SIGWINCH
  kInterrupt,  // SIGINT
  kStop,       // SIGTSTP
  kContinue,   // SIGCONT
};
bool SignalPending(SignalFlag flag);
// True when `flag` was set; clears it.
bool TakeSignal(SignalFlag flag);
void SetSignal(SignalFlag flag);
// The SIGTERM or SIGHUP that has come (0: none); taking clears it.
int TakeEndingSignal();
void SetEndingSignal(int signal_number);

// Stops the process by SIGTSTP's own default action; returns once it has
// been continued, with the handler back in place.
void StopUntilContinued();

// What the console has changed in the terminal beyond its modes, for the
// crash handler to give back.
enum class TerminalChange {
  kMouseReports,     // mouse reports on (kMouseOff)
  kMetaSendsEscape,  // metaSendsEscape set (kMetaRestore)
  kBellTone,         // the Linux console's bell changed (kRestoreBell)
  kCursorShape,      // a cursor shape sent (the terminal's own shape)
};
void SetChanged(TerminalChange change, bool on);
bool Changed(TerminalChange change);
// The bytes that set the terminal's own cursor shape, as it told it; at
// most 15 are kept (a longer shape is not kept).
void SetOwnCursorShape(const std::string& bytes);
std::string OwnCursorShape();

// SIGXFSZ ignored while it lives, whatever handles it otherwise (the
// default, or the crash handler above, which ends the run as the default
// would): a write beyond the file-size limit then fails with EFBIG, and the
// file operations can give back what it overwrote.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored();
  ~FileSizeSignalIgnored();
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

// SIGPIPE ignored while it lives: a write to a caller's link that has
// closed fails with EPIPE, which the door takes as the hang-up it is.
class PipeSignalIgnored {
 public:
  PipeSignalIgnored();
  ~PipeSignalIgnored();
  PipeSignalIgnored(const PipeSignalIgnored&) = delete;
  PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

}  // namespace posix

#endif  // BUSYPLOT_POSIX_SIGNALS_H_

// The program's exit statuses. The I/O failure stop is the one ending not
// named here: it ends with its runtime error number, one of the log's own
// (usagelog's kError numbers) or the system's error number of the failed
// operation. The README and the man page list every status; a test holds
// their tables to this file.
#ifndef BUSYPLOT_CONSOLE_EXIT_STATUS_H_
#define BUSYPLOT_CONSOLE_EXIT_STATUS_H_

namespace console {

inline constexpr int kExitNormal = 0;
// TIMELOG.BBS cannot be opened (with --print: read); also a directory that
// cannot be entered, and standard output that takes no more.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;  // an option or argument not known
// A signal that ends the run ends it with this plus the signal's number.
inline constexpr int kExitSignalBase = 128;
inline constexpr int kExitHangUp = 129;      // SIGHUP, the terminal gone, the console closed
inline constexpr int kExitTerminated = 143;  // SIGTERM
// --door: the caller's time (from the drop file) ran out; no key came for
// the idle limit; the drop file cannot be read or is damaged or of no known
// kind; its link cannot be served (a serial port, an unknown link type, a
// socket that is none).
inline constexpr int kExitDoorIdle = 248;
inline constexpr int kExitDoorTimeUp = 249;
inline constexpr int kExitDropFile = 250;
inline constexpr int kExitDoorLink = 251;
inline constexpr int kExitCannotStart = 253;  // the terminal could not be taken over
inline constexpr int kExitNoTerminal = 254;   // not started on a terminal or console
inline constexpr int kExitBreak = 255;        // Ctrl-C, Ctrl-Break, SIGINT

}  // namespace console

#endif  // BUSYPLOT_CONSOLE_EXIT_STATUS_H_

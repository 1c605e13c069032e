// Writing to the terminal: through a description of its own, non-blocking,
// so that a terminal that has stopped reading never holds a write past an
// ending signal, and with a bounded wait for the run's last bytes.
#ifndef BUSYPLOT_POSIX_TERMINAL_OUTPUT_H_
#define BUSYPLOT_POSIX_TERMINAL_OUTPUT_H_

#include <string>

namespace posix {

class TerminalOutput {
 public:
  // Writes to the terminal `fd` is open on, through `fd` itself until
  // OpenOwn.
  explicit TerminalOutput(int fd) : fd_(fd) {}
  ~TerminalOutput();
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  // Writes all of `bytes`, waiting while the terminal takes nothing; an
  // ending signal or SIGINT, come before or during the wait,
  // ends the run instead (console::RunEnded). A terminal that has gone
  // takes the rest unseen.
  void WriteAll(const std::string& bytes);
  // From now on writes through a description opened anew, where the
  // terminal can be opened again (a descriptor is left, the permission).
  void OpenOwn();
  // Writes without waiting longer than about a second in all, for the
  // run's end; false when the terminal did not take all of them. Once such
  // a wait was in vain, a terminal gets only what it takes at once.
  bool WriteBounded(const std::string& bytes);

 private:
  int fd_;
  int own_fd_ = -1;      // the terminal, opened again non-blocking
  bool stalled_ = false;  // a bounded write waited in vain
};

}  // namespace posix

#endif  // BUSYPLOT_POSIX_TERMINAL_OUTPUT_H_

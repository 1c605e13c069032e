// The signal handlers on their own: which flag each signal sets, the wake
// pipe, the handlers given back, and what a crash writes before the signal
// ends the process.
#include "posix/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

namespace posix {
namespace {

// Gives each test a pseudo-terminal, so that the handlers have real modes to save and give back
// without touching the terminal the tests run in.
class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &modes_), 0);
  }
  void TearDown() override {
    // The handlers are process-wide: a test that stops early at a failed ASSERT would otherwise
    // leave them installed for the next one, pointing at closed descriptors.
    if (SignalHandlersInstalled()) RemoveSignalHandlers();
    close(master_);
    close(slave_);
  }
  // Looks without waiting and takes nothing out of the pipe, so it stays true until
  // DrainSignalWake empties it.
  bool Woken() {
    pollfd wake{SignalWakeFd(), POLLIN, 0};
    return poll(&wake, 1, 0) == 1;
  }

  int master_ = -1, slave_ = -1;
  termios modes_{};
};

struct FlagCase {
  int signal_number;
  SignalFlag flag;
};

TEST_F(SignalsTest, EachSignalSetsItsFlagAndWakesTheWait) {
  const FlagCase cases[] = {{SIGWINCH, SignalFlag::kResize},
                            {SIGINT, SignalFlag::kInterrupt},
                            {SIGTSTP, SignalFlag::kStop},
                            {SIGCONT, SignalFlag::kContinue}};
  InstallSignalHandlers(slave_, slave_, modes_);
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    struct sigaction now;
    sigaction(c.signal_number, nullptr, &now);
    if (now.sa_handler == SIG_IGN) continue;  // ignored at start: stays so
    EXPECT_FALSE(Woken());
    // raise returns only after the handler has run in this thread, so the checks below need no
    // wait.
    raise(c.signal_number);
    EXPECT_TRUE(Woken());
    DrainSignalWake();
    EXPECT_FALSE(Woken());
    for (const FlagCase& other : cases)
      EXPECT_EQ(SignalPending(other.flag), other.flag == c.flag) << strsignal(other.signal_number);
    // SIGINT is installed along with the ending signals but has a flag of its own, so it must not
    // show up here either.
    EXPECT_EQ(TakeEndingSignal(), 0);
    EXPECT_TRUE(TakeSignal(c.flag));
    EXPECT_FALSE(TakeSignal(c.flag));
    EXPECT_FALSE(SignalPending(c.flag));
  }
}

TEST_F(SignalsTest, EndingSignalsAreTakenOnce) {
  InstallSignalHandlers(slave_, slave_, modes_);
  for (int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    struct sigaction now;
    sigaction(signal_number, nullptr, &now);
    // Under nohup, for example, SIGHUP stays ignored: raising it would set nothing and wake
    // nobody.
    if (now.sa_handler == SIG_IGN) continue;
    raise(signal_number);
    EXPECT_TRUE(Woken());
    DrainSignalWake();
    EXPECT_EQ(TakeEndingSignal(), signal_number);
    EXPECT_EQ(TakeEndingSignal(), 0);
  }
}

TEST_F(SignalsTest, InstallStartsClearedAndRemoveGivesTheHandlersBack) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before_hup, before_usr1;
  // SIGHUP is ignored before the install to stand for a signal ignored at the start; SIGUSR1 below
  // stands for the crash signals.
  sigaction(SIGHUP, &ignore, &before_hup);
  sigaction(SIGUSR1, nullptr, &before_usr1);

  InstallSignalHandlers(slave_, slave_, modes_);
  // Leaves a flag, an ending signal, a change and a shape behind, so that the second install has
  // something to clear.
  SetSignal(SignalFlag::kResize);
  SetEndingSignal(SIGTERM);
  SetChanged(TerminalChange::kMouseReports, true);
  SetOwnCursorShape("\x1b[2 q");
  EXPECT_TRUE(SignalHandlersInstalled());
  struct sigaction now;
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN) << "a signal ignored at the start stays ignored";
  sigaction(SIGUSR1, nullptr, &now);
  EXPECT_NE(now.sa_handler, before_usr1.sa_handler) << "the crash handler is in";

  RemoveSignalHandlers();
  EXPECT_FALSE(SignalHandlersInstalled());
  sigaction(SIGUSR1, nullptr, &now);
  EXPECT_EQ(now.sa_handler, before_usr1.sa_handler);

  InstallSignalHandlers(slave_, slave_, modes_);
  EXPECT_FALSE(SignalPending(SignalFlag::kResize));
  EXPECT_EQ(TakeEndingSignal(), 0);
  EXPECT_FALSE(Changed(TerminalChange::kMouseReports));
  EXPECT_EQ(OwnCursorShape(), "");
  RemoveSignalHandlers();
  sigaction(SIGHUP, &before_hup, nullptr);
}

// The end's hold: the keys' signals wait, blocked, instead of acting; the
// next console starts with none of them pending, and a signal that was
// blocked before the hold stays blocked.
TEST_F(SignalsTest, HeldKeySignalsWaitAndTheNextConsoleDropsThem) {
  // SIGQUIT is blocked before the hold, so HoldKeySignals records only SIGINT and SIGTSTP as its
  // own to release later.
  sigset_t quit_only, before;
  sigemptyset(&quit_only);
  sigaddset(&quit_only, SIGQUIT);
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &quit_only, &before), 0);
  InstallSignalHandlers(slave_, slave_, modes_);
  HoldKeySignals();
  RemoveSignalHandlers();  // SIGINT's and SIGTSTP's default actions back
  // Removing the handlers leaves the signal mask alone. The three signals therefore stay pending
  // instead of ending or stopping the test process.
  raise(SIGINT);
  raise(SIGTSTP);
  raise(SIGQUIT);
  sigset_t pending;
  ASSERT_EQ(sigpending(&pending), 0);
  for (int s : {SIGINT, SIGTSTP, SIGQUIT}) EXPECT_TRUE(sigismember(&pending, s)) << strsignal(s);

  // The install takes the pending SIGINT and SIGTSTP out before it unblocks them and sets its
  // handlers, so neither reaches a flag or the pipe.
  InstallSignalHandlers(slave_, slave_, modes_);
  EXPECT_FALSE(SignalPending(SignalFlag::kInterrupt));
  EXPECT_FALSE(SignalPending(SignalFlag::kStop));
  EXPECT_FALSE(Woken());
  ASSERT_EQ(sigpending(&pending), 0);
  EXPECT_FALSE(sigismember(&pending, SIGINT));
  EXPECT_FALSE(sigismember(&pending, SIGTSTP));
  sigset_t now;
  ASSERT_EQ(sigprocmask(SIG_BLOCK, nullptr, &now), 0);
  EXPECT_FALSE(sigismember(&now, SIGINT));
  EXPECT_FALSE(sigismember(&now, SIGTSTP));
  EXPECT_TRUE(sigismember(&now, SIGQUIT)) << "blocked before the hold: stays blocked";
  raise(SIGINT);
  EXPECT_TRUE(TakeSignal(SignalFlag::kInterrupt)) << "the new console takes SIGINT again";

  // The SIGQUIT raised while it was blocked is the test's own: dropped
  // before the mask the test began with comes back.
  struct sigaction ignore {}, previous;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // The handlers go first, so that `previous` receives the action SIGQUIT had before the test and
  // not the crash handler.
  RemoveSignalHandlers();
  // Setting a signal to be ignored discards a pending one even while it is blocked; unblocking it
  // with its default action would end the test process.
  sigaction(SIGQUIT, &ignore, &previous);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGQUIT, &previous, nullptr);
}

TEST_F(SignalsTest, OnlyAShortCursorShapeIsKept) {
  SetOwnCursorShape("\x1b[4 q");
  EXPECT_EQ(OwnCursorShape(), "\x1b[4 q");
  // The buffer has 16 bytes and a shape must be shorter than that, so 16 is the first length
  // refused. The refusal also forgets the shape kept before.
  SetOwnCursorShape(std::string(16, 'x'));
  EXPECT_EQ(OwnCursorShape(), "");
}

// What a crash writes, given what the console noted, before the signal
// ends the process as it would have; the terminal's modes are back too.
struct CrashCase {
  const char* name;
  bool mouse, meta, bell, shape;
  std::string bytes;
};

TEST_F(SignalsTest, ACrashGivesTheTerminalBackThenEndsByTheSignal) {
  const std::string restore = kRestore, mouse_off = kMouseOff, meta = kMetaRestore,
                    bell = kRestoreBell, shape = "\x1b[2 q";
  // The expected bytes follow the order in which OnCrashSignal writes: mouse, metaSendsEscape,
  // kRestore, shape, bell. kRestore is there in every case, as it depends on no noted change.
  const CrashCase cases[] = {
      {"nothing changed", false, false, false, false, restore},
      {"mouse and metaSendsEscape", true, true, false, false, mouse_off + meta + restore},
      {"every change", true, true, true, true, mouse_off + meta + restore + shape + bell},
  };
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.name);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // The signal ends the process that raises it, so each case crashes in a child, whose handlers
    // and notes are its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(out[0]);
      // Output goes to the pipe, where the parent can read it, while the modes are restored on the
      // pseudo-terminal. The changes are noted after the install, which would clear them.
      InstallSignalHandlers(slave_, out[1], modes_);
      SetChanged(TerminalChange::kMouseReports, c.mouse);
      SetChanged(TerminalChange::kMetaSendsEscape, c.meta);
      SetChanged(TerminalChange::kBellTone, c.bell);
      SetChanged(TerminalChange::kCursorShape, c.shape);
      // Set in every case, so the first two also show that a known shape is not written unless a
      // change of shape was noted.
      SetOwnCursorShape(shape);
      termios raw = modes_;
      // Moves the modes away from the saved ones; without this the comparison at the end would
      // hold even if the handler restored nothing.
      cfmakeraw(&raw);
      tcsetattr(slave_, TCSANOW, &raw);
      raise(SIGUSR1);
      _exit(0);  // not reached: SIGUSR1's own action ends the process
    }
    // While the parent holds a write end, the read loop below would never see end of file.
    close(out[1]);
    std::string written;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
      written.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    // Once the child has been waited for, its handler has finished with the terminal and the modes
    // can be compared.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1) << "status " << status;
    EXPECT_EQ(written, c.bytes);
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_lflag, modes_.c_lflag);
    EXPECT_EQ(after.c_iflag, modes_.c_iflag);
    EXPECT_EQ(after.c_oflag, modes_.c_oflag);
  }
}

}  // namespace
}  // namespace posix

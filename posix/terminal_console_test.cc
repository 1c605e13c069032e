// The terminal console on a pseudo-terminal: what it sends at start and at
// the end, keys as the terminal sends them, and signals.
#include "posix/terminal_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <ostream>
#include <string>

namespace console {

// A key as a failing check shows it.
void PrintTo(const Input& in, std::ostream* out) {
  *out << (in.kind == Input::Kind::kKey ? (in.extended ? "extended " : "key ") : "input of kind ")
       << (in.kind == Input::Kind::kKey ? int{in.code} : static_cast<int>(in.kind));
}

}  // namespace console

namespace posix {

using terminal::Charset;
using terminal::CharsetName;

using console::Cell;
using console::Cursor;
using console::CursorShape;
using console::Input;
using console::RunEnded;
using console::kColumns;
using console::kRows;
namespace {

// Environment variables set for a console made while this lives.
class ScopedEnvironment {
 public:
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }
  // Sets `name` to `value`, or unsets it when `value` is null.
  void Set(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) setenv(name.c_str(), value, 1);
    else unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_col = kColumns, size.ws_row = kRows;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    console_ = std::make_unique<TerminalConsole>(slave_, slave_);
  }
  void TearDown() override {
    console_.reset();
    close(master_);
    close(slave_);
  }

  // What the console wrote so far (it writes synchronously, so what is not
  // there within a moment is not coming).
  std::string Output() {
    std::string out;
    pollfd in{master_, POLLIN, 0};
    while (poll(&in, 1, 100) > 0) {
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
  // A console made anew, as the program would make it with `charset`.
  void Reopen(Charset charset = Charset::kUtf8) {
    console_.reset();
    Output();
    console_ = std::make_unique<TerminalConsole>(slave_, slave_, charset);
    Output();
  }
  bool InputLeftInTheTerminal() {
    pollfd in{slave_, POLLIN, 0};
    return poll(&in, 1, 0) > 0;
  }
  // Fills the terminal's output buffer from outside, as a terminal that has
  // stopped reading leaves it: the next write of the console cannot go.
  void FillTerminal() {
    const int out = open(ptsname(master_), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(out, 0);
    const std::string block(4096, 'x');
    for (size_t size = block.size(); size > 0; size /= 2)
      while (write(out, block.data(), size) > 0) {
      }
    close(out);
  }
  // Changes every cell and presents it, in letters no shortcut of the
  // terminal's (REP) can shorten: some kilobytes a frame.
  void DrawSomething() {
    for (int round = 0; round < 4; ++round) {
      for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column)
          console_->SetCell(column, row,
                            Cell{static_cast<uint8_t>('a' + (round + row + column) % 26), 0x1F});
      console_->Flush();
    }
  }
  // Reads the terminal again after a few seconds, so that a console which
  // waits for it fails the test instead of hanging it.
  class Unblock {
   public:
    explicit Unblock(int master)
        : reader_([this, master] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (done_.wait_for(lock, std::chrono::seconds(4), [this] { return stop_; })) return;
            char sink[4096];
            pollfd in{master, POLLIN, 0};
            while (!stop_ && poll(&in, 1, 10) >= 0) {
              lock.unlock();
              if (in.revents & POLLIN) (void)!read(master, sink, sizeof sink);
              lock.lock();
            }
          }) {}
    ~Unblock() {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
      }
      done_.notify_all();
      reader_.join();
    }

   private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool stop_ = false;
    std::thread reader_;
  };
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
  std::unique_ptr<TerminalConsole> console_;
};

TEST_F(TerminalConsoleTest, TakesOverWithoutClearingAndGivesTheTerminalBack) {
  // A terminal whose entry has no REP: there is nothing to try.
  ScopedEnvironment environment;
  environment.Set("TERM", "screen");
  // The cursor's place saved and auto-wrap off; nothing asked yet.
  console_.reset();
  Output();
  console_ = std::make_unique<TerminalConsole>(slave_, slave_);
  EXPECT_EQ(Output(), "\x1b" "7\x1b[?7l");
  termios raw{};
  ASSERT_EQ(tcgetattr(slave_, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);

  // With the first frame, two queries: the cursor style, and the device
  // attributes that tell when no more replies come.
  console_->SetCursor(Cursor{1, 1, CursorShape::kHidden, true});
  console_->Flush();
  EXPECT_EQ(Output(), "\x1bP$q q\x1b\\\x1b[c\x1b[?25l");
  console_->EnableMouse(true);
  EXPECT_EQ(Output(), "\x1b[?1036s\x1b[?1036h\x1b[?1000;1006h");

  console_.reset();
  const std::string end = Output();
  EXPECT_NE(end.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(end.find("\x1b[?7h"), std::string::npos);
  EXPECT_NE(end.find("\x1b[m"), std::string::npos);
  EXPECT_NE(end.find("\x1b[?1000;1006l"), std::string::npos);
  EXPECT_NE(end.find("\x1b[?1036r"), std::string::npos);
  EXPECT_EQ(end.find(" q"), std::string::npos);  // the terminal never told its shape
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
}

TEST_F(TerminalConsoleTest, KeysAsTheTerminalSendsThem) {
  Type("\x1b[Aa\x1b[1;5D\xc3\xa9\x1b");
  EXPECT_EQ(console_->ReadWholeKey(), Input::Extended(72));
  EXPECT_EQ(console_->ReadWholeKey(), Input::Key('a'));
  EXPECT_EQ(console_->ReadWholeKey(), Input::Key(0x82));
  EXPECT_EQ(console_->ReadWholeKey(), Input::Key(27));  // a lone ESC, once nothing follows
  EXPECT_FALSE(console_->KeyPressed());
}

TEST_F(TerminalConsoleTest, ABurstOfKeysIsDrawnOnceAfterItsLastKey) {
  // A paste: every key writes its letter along the top row, as a run's
  // step draws after each key.
  std::string burst;
  for (int i = 0; i < 300; ++i) burst += static_cast<char>('a' + i % 26);
  burst += 'Z';
  Output();
  Type(burst);
  for (size_t i = 0; i < burst.size(); ++i) {
    ASSERT_EQ(console_->ReadWholeKey(), Input::Key(static_cast<uint8_t>(burst[i]))) << i;
    console_->SetCell(static_cast<int>(i % kColumns) + 1, 1,
                      Cell{static_cast<uint8_t>(burst[i]), 0x07});
  }
  EXPECT_FALSE(console_->KeyPressed());  // presents the screen: no key is left
  const std::string row = burst.substr(burst.size() - kColumns);
  const std::string top = row.substr(kColumns - burst.size() % kColumns) +
                          row.substr(0, kColumns - burst.size() % kColumns);
  const std::string out = Output();
  EXPECT_NE(out.find(top), std::string::npos) << out;
  // One frame of one row, not one frame a key (some kilobytes).
  EXPECT_LT(out.size(), 3u * kColumns) << out;
}

TEST_F(TerminalConsoleTest, CtrlCIsCtrlBreak) {
  console_->SetCursor(Cursor{1, 1, CursorShape::kHidden, true});
  Output();
  Type("x");
  EXPECT_EQ(console_->ReadWholeKey(), Input::Key('x'));
  Type("\x03");
  try {
    console_->ReadWholeKey();
    ADD_FAILURE() << "Ctrl-C did not end the run";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.exit_code, 255);
  }
  // Before any clear the line goes where the terminal's cursor stood, and
  // the next line is where it stands now.
  EXPECT_NE(Output().find("\x1b" "8^C\r\n\x1b" "7"), std::string::npos);
}

// Ctrl-Break empties the keyboard buffer: keys that came with it, or came
// before it and wait unread, never act; a key already taken has acted.
TEST_F(TerminalConsoleTest, CtrlCDiscardsTheKeysNoStepHasTaken) {
  const struct {
    const char* name;
    std::string waiting;   // typed and read, but no step has taken them
    std::string together;  // arriving with the Ctrl-C
  } cases[] = {
      {"F3, Right and Ctrl-C together", "", "\x1bOR\x1b[C\x03"},
      {"keys waiting, then Ctrl-C", "\x1bOR\x1b[C", "\x03"},
      {"keys waiting, more with Ctrl-C", "ab", "c\x1b[21~\x03"},
  };
  for (const auto& c : cases) {
    Reopen();
    Type("\x1b[A");
    EXPECT_EQ(console_->ReadWholeKey(), Input::Extended(72)) << c.name;  // taken: it has acted
    if (!c.waiting.empty()) {
      Type(c.waiting);
      console_->Wait(60);  // read and decoded as they come
    }
    Type(c.together);
    console_->Wait(60);
    try {
      const Input key = console_->ReadWholeKey();
      ADD_FAILURE() << c.name << ": key " << int{key.code} << " before Ctrl-Break";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.exit_code, 255) << c.name;
    }
  }
}

// The end waits for the replies to the start's queries until a little after
// they went out: a reply still on its way is read and never reaches the
// shell, and a run longer than that ends at once on a terminal that answers
// nothing.
TEST_F(TerminalConsoleTest, RepliesAreAwaitedFromWhenTheQueriesWent) {
  Reopen();
  console_->Flush();
  std::thread reply([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Type("\x1bP1$r2 q\x1b\\\x1b[?64;1c");
  });
  console_.reset();
  reply.join();
  EXPECT_FALSE(InputLeftInTheTerminal()) << "a late reply left for the shell";

  Reopen();
  console_->Wait(350);  // with its first frame, the questions
  const auto start = std::chrono::steady_clock::now();
  console_.reset();
  const auto ended = std::chrono::steady_clock::now() - start;
  EXPECT_LT(ended, std::chrono::milliseconds(150)) << "the end waited for replies again";
}

// Where the run is when a signal has come.
enum class At { kWait, kKeyRead, kWriteToAFullTerminal };

struct SignalCase {
  int signal_number;
  At at;
  int exit_code;
};

class TerminalConsoleSignalTest : public TerminalConsoleTest,
                                  public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminalConsoleSignalTest, EndsTheRun) {
  const SignalCase& c = GetParam();
  struct sigaction now;
  sigaction(c.signal_number, nullptr, &now);
  // A signal ignored when the process began stays ignored by design.
  if (now.sa_handler == SIG_IGN) GTEST_SKIP() << "signal " << c.signal_number << " is ignored here";
  raise(c.signal_number);
  try {
    if (c.at == At::kWait) console_->Wait(1);
    if (c.at == At::kKeyRead) console_->ReadWholeKey();
    if (c.at == At::kWriteToAFullTerminal) {
      // The signal came before the write (as during a slow file
      // operation): the write must not wait for the terminal to read.
      FillTerminal();
      const Unblock unblock(master_);
      DrawSomething();
    }
    ADD_FAILURE() << "signal " << c.signal_number << " did not end the run";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.exit_code, c.exit_code) << "signal " << c.signal_number;
  }
}

INSTANTIATE_TEST_SUITE_P(FromOutside, TerminalConsoleSignalTest,
                         ::testing::Values(SignalCase{SIGTERM, At::kWait, 143},
                                           SignalCase{SIGHUP, At::kKeyRead, 129},
                                           SignalCase{SIGINT, At::kKeyRead, 255},
                                           SignalCase{SIGTERM, At::kWriteToAFullTerminal, 143},
                                           SignalCase{SIGHUP, At::kWriteToAFullTerminal, 129},
                                           SignalCase{SIGINT, At::kWriteToAFullTerminal, 255}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           // Such as "SigtermWhileWaiting".
                           const SignalCase& c = info.param;
                           const char* signal = c.signal_number == SIGTERM  ? "Sigterm"
                                                : c.signal_number == SIGHUP ? "Sighup"
                                                : c.signal_number == SIGINT ? "Sigint"
                                                                            : "OtherSignal";
                           const char* at = c.at == At::kWait      ? "WhileWaiting"
                                            : c.at == At::kKeyRead ? "AtAKeyRead"
                                                                   : "BeforeAWriteToAFullTerminal";
                           return std::string(signal) + at;
                         });

// Output that cannot be opened again (a pipe here) is written blocking: an
// ending signal that came before a write ends the run there, since the
// write might wait for ever.
TEST_F(TerminalConsoleTest, SignalBeforeABlockingWriteEndsTheRun) {
  console_.reset();
  Output();
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  console_ = std::make_unique<TerminalConsole>(slave_, pipe_fds[1]);
  ASSERT_EQ(fcntl(pipe_fds[1], F_SETFL, O_NONBLOCK), 0);
  const std::string block(4096, 'x');
  for (size_t size = block.size(); size > 0; size /= 2)
    while (write(pipe_fds[1], block.data(), size) > 0) {
    }
  ASSERT_EQ(fcntl(pipe_fds[1], F_SETFL, 0), 0);
  raise(SIGTERM);
  {
    const Unblock unblock(pipe_fds[0]);
    try {
      DrawSomething();
      ADD_FAILURE() << "SIGTERM did not end the run";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.exit_code, 143);
    }
  }
  console_.reset();
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// Ctrl-C read while the terminal takes no output: the "^C" waits for it a
// second at most, and the run ends with 255.
TEST_F(TerminalConsoleTest, CtrlBreakWithAFullTerminal) {
  console_->Flush();
  Output();
  Type("\x03");
  FillTerminal();
  const Unblock unblock(master_);
  const auto start = std::chrono::steady_clock::now();
  try {
    console_->ReadWholeKey();
    ADD_FAILURE() << "Ctrl-C did not end the run";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.exit_code, 255);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3))
      << "waited for the terminal";
}

// After a clear the line is in screen memory and drawn from there; only on
// the last row is a line end written, to scroll as the PC does.
TEST_F(TerminalConsoleTest, LineAfterAClear) {
  console_->ClearScreen();
  console_->Flush();  // the cleared screen, painted black
  Output();
  console_->SetCursor(Cursor{1, 10, CursorShape::kHidden, false});
  console_->WriteLine("^C");
  std::string out = Output();
  EXPECT_EQ(out.substr(out.size() - 4), "^C\n\r");  // cursor down to the next line
  console_->SetCursor(Cursor{1, kRows, CursorShape::kHidden, false});
  console_->WriteLine("^C");
  out = Output();
  EXPECT_EQ(out.substr(out.size() - 5), "^C\r\r\n");
}

TEST_F(TerminalConsoleTest, ResizeRepaintsAfterAClear) {
  console_->ClearScreen();
  console_->SetCell(3, 2, Cell{'Q', 0x1F});
  console_->Flush();
  EXPECT_NE(Output().find("\x1b[H\x1b[2J"), std::string::npos);
  winsize size{};
  size.ws_col = 100, size.ws_row = 40;
  ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
  raise(SIGWINCH);
  console_->Flush();
  const std::string repaint = Output();
  EXPECT_NE(repaint.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(repaint.find("Q"), std::string::npos);
}

// Keys typed while the program waits are read as they come: a lone ESC
// typed ahead of a function key stays the ESC key, and the key stays whole.
TEST_F(TerminalConsoleTest, KeysTypedDuringAWaitKeepTheirMeaning) {
  Type("\x1b");
  console_->Wait(200);
  Type("\x1b[21~");
  console_->Wait(200);
  EXPECT_EQ(console_->ReadWholeKey(), Input::Key(27));
  EXPECT_EQ(console_->ReadWholeKey(), Input::Extended(68));
  // Bytes that come together still form the key they form: Alt-Up.
  Type("\x1b\x1b[A");
  console_->Wait(100);
  EXPECT_FALSE(console_->KeyPressed());
}

TEST_F(TerminalConsoleTest, EscDelaySetsTheLoneEscapeWait) {
  struct Case {
    const char* escdelay;  // nullptr: unset
    std::vector<Input> keys;
  };
  // ESC, then "[A" 150 ms later: one key when the wait is longer.
  const std::vector<Input> apart = {Input::Key(27), Input::Key('['), Input::Key('A')};
  for (const Case& c : {Case{nullptr, apart}, Case{"400", {Input::Extended(72)}}, Case{"100", apart},
                        Case{"junk", apart}}) {
    if (c.escdelay) setenv("ESCDELAY", c.escdelay, 1);
    else unsetenv("ESCDELAY");
    Reopen();
    Type("\x1b");
    console_->Wait(150);
    Type("[A");
    for (const Input& key : c.keys)
      EXPECT_EQ(console_->ReadWholeKey(), key) << (c.escdelay ? c.escdelay : "unset");
    EXPECT_FALSE(console_->KeyPressed());
  }
  unsetenv("ESCDELAY");
}

TEST_F(TerminalConsoleTest, CtrlLRepaintsTheWholeScreenAndIsNoKey) {
  console_->ClearScreen();
  console_->SetCell(3, 2, Cell{'Q', 0x1F});
  console_->Flush();
  Output();
  Type("\x0c" "a");
  EXPECT_EQ(console_->ReadWholeKey(), Input::Key('a'));
  const std::string repaint = Output();
  EXPECT_NE(repaint.find("\x1b[H\x1b[2J"), std::string::npos);
  EXPECT_NE(repaint.find("Q"), std::string::npos);
  EXPECT_FALSE(console_->KeyPressed());
}

TEST_F(TerminalConsoleTest, ResizeToTheSameSizeRepaintsNothing) {
  console_->ClearScreen();
  console_->SetCell(3, 2, Cell{'Q', 0x1F});
  console_->Flush();
  Output();
  raise(SIGWINCH);
  console_->Flush();
  EXPECT_EQ(Output(), "");
}

// The cursor's shape changes only where the terminal told its own, and
// exactly that shape is given back.
TEST_F(TerminalConsoleTest, CursorShapeOnlyWhereTheTerminalToldIt) {
  struct Case {
    std::string reply;
    bool shaped;
  };
  ScopedEnvironment environment;
  environment.Set("TERM", "screen");  // no REP: no trial
  for (const Case& c : {Case{"\x1bP1$r2 q\x1b\\\x1b[?62;22c", true}, Case{"\x1b[?1;2c", false}}) {
    Reopen();
    console_->Flush();  // the questions go with the first frame
    EXPECT_EQ(Output().rfind("\x1bP$q q\x1b\\\x1b[c", 0), 0u);
    Type(c.reply);
    EXPECT_FALSE(console_->KeyPressed());  // the replies are no keys
    console_->ClearScreen();
    console_->SetCursor(Cursor{49, 5, CursorShape::kUnderline, false});
    console_->Flush();
    const std::string shown = Output();
    console_.reset();
    const std::string end = Output();
    if (c.shaped) {
      EXPECT_NE(shown.find("\x1b[3 q"), std::string::npos);
      EXPECT_NE(end.find("\x1b[2 q"), std::string::npos);
    } else {
      EXPECT_EQ((shown + end).find(" q"), std::string::npos);
    }
    console_ = std::make_unique<TerminalConsole>(slave_, slave_);
  }
}

constexpr char kTrialAtTheTopLeft[] =
    "\x1b[1;1Hx\x1b[1b\x1b[6n\x1b[1;1H\xe2\x94\x80\x1b[1b\x1b[6n";

// REP is used only as far as the terminal showed it works. A trial goes
// with the first frame, which is drawn without REP; its reports decide
// from the next frame on. A report is told from xterm's Ctrl-F3 (the same
// form) by when it comes: before the device attributes.
TEST_F(TerminalConsoleTest, RepeatOnlyAsFarAsTheTerminalShowedIt) {
  struct Case {
    std::string name;
    const char* sty;
    const char* tmux;
    std::string replies;
    bool trial, ascii, line;
  };
  const std::string any = "\x1b[1;3R\x1b[1;3R\x1b[?62;22c";
  const std::vector<Case> cases = {
      {"any glyph", nullptr, nullptr, any, true, true, true},
      {"ASCII only", nullptr, nullptr, "\x1b[1;3R\x1b[1;2R\x1b[?62;22c", true, true, false},
      {"the cursor did not move", nullptr, nullptr, "\x1b[1;2R\x1b[1;2R\x1b[?62;22c", true, false, false},
      {"no reports", nullptr, nullptr, "\x1b[?62;22c", true, false, false},
      {"reports after the attributes", nullptr, nullptr, "\x1b[?62;22c\x1b[1;3R\x1b[1;3R", true, false,
       false},
      {"inside tmux", nullptr, "/tmp/tmux-0/default,1,0", any, true, true, false},
      {"inside GNU screen", "1.pts-0.host", nullptr, any, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironment environment;
    environment.Set("TERM", "xterm-256color");
    environment.Set("STY", c.sty);
    environment.Set("TMUX", c.tmux);
    Reopen();
    // Runs of 20 like glyphs, ASCII and a line, drawn anew in each frame.
    const auto draw = [this](int row) {
      console_->ClearScreen();
      for (int column = 1; column <= 20; ++column) {
        console_->SetCell(column, row, Cell{'x', 0x07});
        console_->SetCell(column, row + 2, Cell{0xC4, 0x07});
      }
      console_->Flush();
      return Output();
    };
    const std::string first = draw(3);
    EXPECT_EQ(first.find(kTrialAtTheTopLeft), c.trial ? 0 : std::string::npos) << first;
    EXPECT_EQ(first.find("\x1b[19b"), std::string::npos) << "REP before the trial's answer";
    Type(c.replies);
    EXPECT_FALSE(console_->KeyPressed()) << "a reply came as a key";
    const std::string next = draw(7);
    EXPECT_EQ(next.find("x\x1b[19b") != std::string::npos, c.ascii) << next;
    EXPECT_EQ(next.find("\xe2\x94\x80\x1b[19b") != std::string::npos, c.line) << next;
  }
  Reopen();
}

// Where the first frame clears nothing (the missing-log window over what
// the terminal showed), the trial goes where that frame draws.
TEST_F(TerminalConsoleTest, TrialWhereTheFirstFrameDraws) {
  ScopedEnvironment environment;
  environment.Set("TERM", "xterm-256color");
  Reopen();
  for (int column = 20; column < 30; ++column) console_->SetCell(column, 8, Cell{' ', 0x4F});
  console_->Flush();
  const std::string first = Output();
  EXPECT_EQ(first.find("\x1b[8;20Hx\x1b[1b\x1b[6n\x1b[8;20H"), 0u) << first;
  Reopen();
}

// A click acts on its press; the release that follows a few milliseconds
// later is read before reporting is turned off, not left for the shell.
TEST_F(TerminalConsoleTest, ClickReleaseIsConsumed) {
  console_->EnableMouse(true);
  Type("\x1b[<0;10;5M");
  EXPECT_EQ(console_->ReadInput(), Input::LeftClick());
  std::thread release([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Type("\x1b[<0;10;5m");
  });
  console_->EnableMouse(false);
  release.join();
  EXPECT_FALSE(InputLeftInTheTerminal());
  EXPECT_FALSE(console_->KeyPressed());
}

// GNU screen holds a lone ESC while the mouse is reported, until the
// terminal it runs in sends more. Under screen the question asks that
// terminal for its status whenever no byte has come for a moment, and the
// reply brings the ESC along; a terminal that never answers is asked once.
// Outside screen nothing is asked. Screen is known by STY, whatever TERM
// it was started with (-T xterm-256color).
TEST_F(TerminalConsoleTest, UnderScreenTheQuestionAsksTheOuterTerminal) {
  const std::string ask = "\x1bP\x1b[5n\x1b\\";
  const char* term = std::getenv("TERM");
  const std::string saved_term = term != nullptr ? term : "";
  // Counts the questions the console sends within `ms`; answers the first
  // with `reply` (if any), then types `key`.
  auto outer = [this, &ask](int ms, std::string reply, std::string key, int& asked) {
    std::string seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      pollfd in{master_, POLLIN, 0};
      if (poll(&in, 1, 20) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) seen.append(buffer, static_cast<size_t>(n));
      if (!reply.empty() && seen.find(ask) != std::string::npos) {
        Type(reply);
        reply.clear();
      }
    }
    for (size_t at = seen.find(ask); at != std::string::npos; at = seen.find(ask, at + 1)) ++asked;
    Type(key);
  };
  struct Case {
    const char* name;
    const char* term;
    const char* sty;
    std::string reply;
    int listen_ms;
    int key;
    int asked;
  };
  const Case cases[] = {
      {"screen, ESC held until the reply", "screen", "1.pts-0.host", "\x1b\x1b[0n", 400, 27, 1},
      {"screen under xterm's TERM", "xterm-256color", "1.pts-0.host", "\x1b\x1b[0n", 400, 27, 1},
      {"screen, the outer terminal silent", "screen", "1.pts-0.host", "", 1500, 'y', 1},
      {"no screen", "screen", nullptr, "\x1b[0n", 400, 'y', 0},
      {"no screen, xterm's TERM", "xterm-256color", nullptr, "\x1b[0n", 400, 'y', 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setenv("TERM", c.term, 1);
    if (c.sty) setenv("STY", c.sty, 1);
    else unsetenv("STY");
    Reopen();
    console_->EnableMouse(true);
    int asked = 0;
    std::thread terminal(outer, c.listen_ms, c.reply, "y", std::ref(asked));
    EXPECT_EQ(console_->ReadWholeKey(), Input::Key(c.key));
    terminal.join();
    EXPECT_EQ(asked, c.asked);
    console_->EnableMouse(false);
  }
  unsetenv("STY");
  if (term != nullptr) setenv("TERM", saved_term.c_str(), 1);
  else unsetenv("TERM");
  Reopen();
}

// xterm and mlterm send Alt-D as "ä" (the letter with its eighth bit set):
// Alt-D while the question waits, "ä" elsewhere.
TEST_F(TerminalConsoleTest, EightBitAltDInTheQuestion) {
  console_->EnableMouse(true);
  Type("\xc3\xa4");
  EXPECT_EQ(console_->ReadWholeKey(), Input::Extended(32));
  console_->EnableMouse(false);
  Type("\xc3\xa4");
  EXPECT_EQ(console_->ReadWholeKey(), Input::Key(0x84));
}

// A code page 437 terminal is sent no query or device control string it
// might print, also under GNU screen while the question waits; a UTF-8 one
// is asked for its cursor's shape, and screen's outer terminal for its status.
// On a terminal that answers, each frame is followed by a device status
// question; frames drawn before its answer wait, and the answer (no key)
// brings the newest screen as one frame.
TEST_F(TerminalConsoleTest, FramesWaitForTheTerminalToCatchUp) {
  console_->ClearScreen();
  console_->Flush();  // the start's questions go
  Output();
  Type("\x1b[?64;1c");  // the start's device attributes answered
  EXPECT_FALSE(console_->KeyPressed());
  console_->SetCell(1, 1, Cell{'A', 0x07});
  console_->Flush();
  const std::string first = Output();
  EXPECT_EQ(first.substr(first.size() - 4), "\x1b[5n");
  console_->SetCell(2, 1, Cell{'B', 0x07});
  console_->Flush();
  console_->SetCell(3, 1, Cell{'C', 0x07});
  console_->Flush();
  EXPECT_EQ(Output(), "") << "a frame went while one was on its way";
  Type("\x1b[0n");
  EXPECT_FALSE(console_->KeyPressed()) << "the answer came as a key";
  const std::string next = Output();
  EXPECT_NE(next.find("BC"), std::string::npos) << next;
  EXPECT_EQ(next.find("\x1b[5n"), next.size() - 4) << "more than one frame: " << next;
}

// Without an answer within a second the waiting frame goes as it would
// without asking, and the terminal is not asked again; one that never
// answered the start's questions is asked nothing.
TEST_F(TerminalConsoleTest, ATerminalThatDoesNotAnswerIsNotAskedAgain) {
  console_->ClearScreen();
  console_->SetCell(1, 1, Cell{'A', 0x07});
  console_->Flush();
  EXPECT_EQ(Output().find("\x1b[5n"), std::string::npos) << "asked before it answered anything";

  Type("\x1b[?64;1c");
  EXPECT_FALSE(console_->KeyPressed());
  console_->SetCell(2, 1, Cell{'B', 0x07});
  console_->Flush();
  EXPECT_NE(Output().find("\x1b[5n"), std::string::npos);
  console_->SetCell(3, 1, Cell{'C', 0x07});
  console_->Flush();
  EXPECT_EQ(Output(), "");
  console_->Wait(1100);
  std::string later = Output();
  EXPECT_NE(later.find("C"), std::string::npos) << "the waiting frame never went";
  console_->SetCell(4, 1, Cell{'D', 0x07});
  console_->Flush();
  later += Output();
  EXPECT_NE(later.find("D"), std::string::npos);
  EXPECT_EQ(later.find("\x1b[5n"), std::string::npos) << "asked again";
}

// A slow link: the first answer comes after its wait, once the waiting
// frame has gone unasked. It shows that the terminal answers: every frame
// from then on is asked about again, and waits for its answer.
TEST_F(TerminalConsoleTest, ATerminalThatAnswersLateIsAskedOn) {
  console_->ClearScreen();
  console_->Flush();
  Output();
  Type("\x1b[?64;1c");
  EXPECT_FALSE(console_->KeyPressed());
  console_->SetCell(1, 1, Cell{'A', 0x07});
  console_->Flush();
  const std::string first = Output();
  EXPECT_EQ(first.substr(first.size() - 4), "\x1b[5n") << "not asked";
  console_->SetCell(2, 1, Cell{'B', 0x07});
  console_->Flush();
  console_->Wait(1100);
  const std::string given_up = Output();
  EXPECT_NE(given_up.find('B'), std::string::npos) << "the waiting frame never went";
  EXPECT_EQ(given_up.find("\x1b[5n"), std::string::npos) << "asked before any answer came";

  Type("\x1b[0n");  // the answer to the first question, late
  EXPECT_FALSE(console_->KeyPressed()) << "the answer came as a key";
  for (const uint8_t letter : {'C', 'D'}) {
    SCOPED_TRACE(std::string(1, static_cast<char>(letter)));
    console_->SetCell(letter - 'A' + 1, 1, Cell{letter, 0x07});
    console_->Flush();
    const std::string asked = Output();
    ASSERT_NE(asked.find(static_cast<char>(letter)), std::string::npos) << asked;
    EXPECT_EQ(asked.find("\x1b[5n"), asked.size() - 4) << "not asked again: " << asked;
    console_->SetCell(letter - 'A' + 5, 1, Cell{'x', 0x07});
    console_->Flush();
    EXPECT_EQ(Output(), "") << "a frame went while one was on its way";
    Type("\x1b[0n");
    EXPECT_FALSE(console_->KeyPressed());
    const std::string brought = Output();
    EXPECT_NE(brought.find('x'), std::string::npos) << "the answer brought no frame";
    EXPECT_EQ(brought.find("\x1b[5n"), brought.size() - 4) << brought;
    Type("\x1b[0n");
    EXPECT_FALSE(console_->KeyPressed());
  }
}

TEST_F(TerminalConsoleTest, CodePage437TerminalIsAskedNothing) {
  const char* term = std::getenv("TERM");
  const std::string saved_term = term != nullptr ? term : "";
  setenv("TERM", "screen", 1);
  setenv("STY", "1.pts-0.host", 1);
  struct Case {
    Charset charset;
    bool asked;
  };
  for (const Case& c : {Case{Charset::kUtf8, true}, Case{Charset::kCp437, false}}) {
    SCOPED_TRACE(CharsetName(c.charset));
    console_.reset();
    Output();
    console_ = std::make_unique<TerminalConsole>(slave_, slave_, c.charset);
    console_->EnableMouse(true);
    std::thread typist([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      Type("y");
    });
    EXPECT_EQ(console_->ReadWholeKey(), Input::Key('y'));
    typist.join();
    console_->EnableMouse(false);
    const std::string out = Output();
    EXPECT_EQ(out.rfind("\x1b" "7\x1b[?7l", 0), 0u);
    EXPECT_EQ(out.find("\x1bP") != std::string::npos, c.asked);
    EXPECT_EQ(out.find("\x1b[c") != std::string::npos, c.asked);
  }
  unsetenv("STY");
  if (term != nullptr) setenv("TERM", saved_term.c_str(), 1);
  else unsetenv("TERM");
  Reopen();
}

// On a code page 437 terminal a typed byte is its code.
TEST_F(TerminalConsoleTest, CodePage437Input) {
  Reopen(Charset::kCp437);
  Type("\x84\xc3\xa9\xff");
  for (int key : {0x84, 0xC3, 0xA9, 0xFF}) EXPECT_EQ(console_->ReadWholeKey(), Input::Key(static_cast<uint8_t>(key)));
}

}  // namespace
}  // namespace posix

// The terminal console on a pseudo-terminal: what it sends at start and at
// the end, keys as the terminal sends them, and signals.
#include "console/terminal_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>

namespace console {
namespace {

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
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int master_ = -1, slave_ = -1;
  termios before_{};
  std::unique_ptr<TerminalConsole> console_;
};

TEST_F(TerminalConsoleTest, TakesOverWithoutClearingAndGivesTheTerminalBack) {
  EXPECT_EQ(Output(), "\x1b" "7\x1b[?7l");
  termios raw{};
  ASSERT_EQ(tcgetattr(slave_, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);

  console_->SetCursor(Cursor{1, 1, CursorShape::kHidden, true});
  console_->Flush();
  EXPECT_EQ(Output(), "\x1b[?25l");
  console_->EnableMouse(true);
  EXPECT_EQ(Output(), "\x1b[?1000;1006h");

  console_.reset();
  const std::string end = Output();
  EXPECT_NE(end.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(end.find("\x1b[?7h"), std::string::npos);
  EXPECT_NE(end.find("\x1b[m"), std::string::npos);
  EXPECT_NE(end.find("\x1b[?1000;1006l"), std::string::npos);
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
}

TEST_F(TerminalConsoleTest, KeysAsTheTerminalSendsThem) {
  Type("\x1b[Aa\x1b[1;5D\xc3\xa9\x1b");
  EXPECT_EQ(console_->ReadKey(), 0);
  EXPECT_EQ(console_->ReadKey(), 72);
  EXPECT_EQ(console_->ReadKey(), 'a');
  EXPECT_EQ(console_->ReadKey(), 0x82);
  EXPECT_EQ(console_->ReadKey(), 27);  // a lone ESC, once nothing follows
  EXPECT_FALSE(console_->KeyPressed());
}

TEST_F(TerminalConsoleTest, CtrlCIsCtrlBreak) {
  console_->SetCursor(Cursor{1, 1, CursorShape::kHidden, true});
  Output();
  Type("x\x03");
  EXPECT_EQ(console_->ReadKey(), 'x');
  try {
    console_->ReadKey();
    ADD_FAILURE() << "Ctrl-C did not end the run";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.exit_code, 255);
  }
  // Before any clear the line goes where the terminal's cursor stood, and
  // the next line is where it stands now.
  EXPECT_NE(Output().find("\x1b" "8^C\r\n\x1b" "7"), std::string::npos);
}

TEST_F(TerminalConsoleTest, SignalsFromOutside) {
  struct Case {
    int signal_number;
    bool at_wait;  // else at a key read
    int exit_code;
  };
  for (const Case& c : {Case{SIGTERM, true, 143}, Case{SIGHUP, false, 129},
                        Case{SIGINT, false, 255}}) {
    struct sigaction now;
    sigaction(c.signal_number, nullptr, &now);
    if (now.sa_handler == SIG_IGN) continue;  // ignored when the tests began
    raise(c.signal_number);
    try {
      if (c.at_wait) console_->Wait(1);
      else console_->ReadKey();
      ADD_FAILURE() << "signal " << c.signal_number << " did not end the run";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.exit_code, c.exit_code) << "signal " << c.signal_number;
    }
  }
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

}  // namespace
}  // namespace console

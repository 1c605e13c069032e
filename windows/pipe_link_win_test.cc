// The door's link on pipes, with pipes of the test's own as the process's
// standard input and output: bytes both ways, a wait that ends on time, the
// end of input, a caller who stops reading, and standard handles that are
// no pipes.
#include "windows/pipe_link_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace windows {
namespace {

using Outcome = door::DoorLink::Outcome;

// The board's ends of two pipes whose other ends are the process's
// standard input and output while it lives.
struct Pipes {
  HANDLE to_door = nullptr, from_door = nullptr;
  HANDLE door_in = nullptr, door_out = nullptr;
  // These initializers run before the constructor's body, so they keep the handles that were in
  // place before the swap.
  HANDLE saved_in = GetStdHandle(STD_INPUT_HANDLE), saved_out = GetStdHandle(STD_OUTPUT_HANDLE);

  Pipes() {
    CreatePipe(&door_in, &to_door, nullptr, 0);
    // The small buffer lets a caller who stops reading hold up the writer soon.
    CreatePipe(&from_door, &door_out, nullptr, 4096);
    SetStdHandle(STD_INPUT_HANDLE, door_in);
    SetStdHandle(STD_OUTPUT_HANDLE, door_out);
  }
  // A link declared after its Pipes is destroyed first. Closing the board's ends then makes a
  // blocked ReadFile or WriteFile in its threads fail, so they can end. A test that closes an end
  // early sets it to null, so that it is not closed twice here.
  ~Pipes() {
    SetStdHandle(STD_INPUT_HANDLE, saved_in);
    SetStdHandle(STD_OUTPUT_HANDLE, saved_out);
    if (to_door) CloseHandle(to_door);
    if (from_door) CloseHandle(from_door);
    // The door's ends stay open: its threads may still use them.
  }
  void Send(const std::string& bytes) {
    DWORD n = 0;
    WriteFile(to_door, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  }
  // Blocks until `count` bytes have come or the pipe fails, when the result is shorter. Ask only
  // for bytes that a Write has counted, or the test may hang.
  std::string Receive(size_t count) {
    std::string bytes(count, '\0');
    size_t done = 0;
    while (done < count) {
      DWORD n = 0;
      if (!ReadFile(from_door, bytes.data() + done, static_cast<DWORD>(count - done), &n, nullptr) || n == 0) break;
      done += n;
    }
    bytes.resize(done);
    return bytes;
  }
};

// ASSERT_TRUE cannot be used in a function that returns a value, so each caller asserts the link
// again before using it.
std::unique_ptr<PipeDoorLink> OpenLink() {
  std::string refusal;
  std::unique_ptr<PipeDoorLink> link = PipeDoorLink::Open(refusal);
  EXPECT_TRUE(link) << refusal;
  return link;
}

TEST(PipeDoorLinkTest, BytesGoBothWaysAndAWaitEndsOnTime) {
  Pipes pipes;
  const std::unique_ptr<PipeDoorLink> link = OpenLink();
  ASSERT_TRUE(link);
  std::string bytes;
  const int64_t start = link->NowMs();
  EXPECT_EQ(link->Read(bytes, 150), Outcome::kTimeout);
  const int64_t waited = link->NowMs() - start;
  // The slack below 150 allows for the coarse steps of GetTickCount64, from which Read works out
  // its deadline.
  EXPECT_GE(waited, 140);
  EXPECT_LT(waited, 1000);
  pipes.Send("q\x1b[A");
  EXPECT_EQ(link->Read(bytes, 2000), Outcome::kDone);
  EXPECT_EQ(bytes, "q\x1b[A");
  size_t written = 0;
  EXPECT_EQ(link->Write("\x1b[2J\xdb", 2000, written), Outcome::kDone);
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(pipes.Receive(5), "\x1b[2J\xdb");
  EXPECT_EQ(link->Rows(), 0);
}

TEST(PipeDoorLinkTest, TheEndOfInputIsAHangUpAfterTheBytesBeforeIt) {
  Pipes pipes;
  const std::unique_ptr<PipeDoorLink> link = OpenLink();
  ASSERT_TRUE(link);
  pipes.Send("x");
  CloseHandle(pipes.to_door);
  pipes.to_door = nullptr;
  std::string bytes;
  EXPECT_EQ(link->Read(bytes, 2000), Outcome::kDone);
  EXPECT_EQ(bytes, "x");
  // Read hands over unread bytes before it looks at the end of input, so only this second call
  // reports the end.
  EXPECT_EQ(link->Read(bytes, 2000), Outcome::kHangUp);
  size_t written = 0;
  // The output pipe is still open here; the ended input alone makes Write refuse, before it gives
  // the writer a piece.
  EXPECT_EQ(link->Write("y", 2000, written), Outcome::kHangUp);
}

TEST(PipeDoorLinkTest, AClosedOutputIsAHangUpThatStays) {
  Pipes pipes;
  const std::unique_ptr<PipeDoorLink> link = OpenLink();
  ASSERT_TRUE(link);
  CloseHandle(pipes.from_door);
  pipes.from_door = nullptr;
  // In the first round the writer fails on the piece and its thread ends. The second must return
  // from the failure that was kept, as no thread is left to take a piece.
  for (int i = 0; i < 2; ++i) {
    size_t written = 0;
    EXPECT_EQ(link->Write("graph", 2000, written), Outcome::kHangUp) << i;
    EXPECT_EQ(written, 0u);
  }
}

TEST(PipeDoorLinkTest, ACallerWhoStopsReadingHoldsNoWritePastItsTimeAndLosesNoByte) {
  Pipes pipes;
  const std::unique_ptr<PipeDoorLink> link = OpenLink();
  ASSERT_TRUE(link);
  std::string drawing;
  // Counting numbers make a lost, repeated or misplaced piece show in the comparison.
  for (int i = 0; drawing.size() < 256 * 1024; ++i) drawing += std::to_string(i) + ";";
  size_t written = 0;
  Outcome outcome = Outcome::kDone;
  const int64_t start = link->NowMs();
  while (written < drawing.size() && outcome == Outcome::kDone)
    outcome = link->Write(std::string_view(drawing).substr(written), 200, written);
  EXPECT_EQ(outcome, Outcome::kTimeout);
  EXPECT_LT(link->NowMs() - start, 2000);
  ASSERT_LT(written, drawing.size());
  // The caller reads again: the rest goes, each byte once, in order.
  std::string received = pipes.Receive(written);
  // The writer still holds the piece of the write that timed out. Each retry must start at the
  // same offset, so that the piece matches its first bytes and is counted, not sent again: with
  // `written` at 4096 and a piece of 1024 held, the next success makes it 5120. A timeout leaves
  // `written` as it was, and Receive(0) returns at once.
  while (written < drawing.size()) {
    const size_t before = written;
    ASSERT_NE(link->Write(std::string_view(drawing).substr(written), 100, written), Outcome::kHangUp);
    received += pipes.Receive(written - before);
  }
  EXPECT_EQ(received, drawing);
}

TEST(PipeDoorLinkTest, StandardHandlesThatAreNoPipesAreRefused) {
  const HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
  // Windows reports NUL as a character device, so this takes the console branch of the refusal.
  const HANDLE file = CreateFileW(L"NUL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetStdHandle(STD_INPUT_HANDLE, file);
  std::string refusal;
  EXPECT_FALSE(PipeDoorLink::Open(refusal));
  EXPECT_NE(refusal.find("standard input is"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("not a pipe"), std::string::npos) << refusal;
  SetStdHandle(STD_INPUT_HANDLE, saved);
  CloseHandle(file);
}

}  // namespace
}  // namespace windows

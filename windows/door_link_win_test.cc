// The door's Winsock link on a loopback connection of the test's own: bytes
// both ways, waits that end on time, a caller that hangs up or stops
// reading, and handles that are no stream socket.
#include "windows/door_link_win.h"

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace windows {
namespace {

using Outcome = door::DoorLink::Outcome;

// A connected pair on the loopback address: the board's end, which the
// door takes, and the caller's.
struct Connection {
  SOCKET board = INVALID_SOCKET, caller = INVALID_SOCKET;

  Connection() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    auto* name = reinterpret_cast<sockaddr*>(&address);
    bind(listener, name, length);
    listen(listener, 1);
    getsockname(listener, name, &length);
    caller = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    connect(caller, name, length);
    board = accept(listener, nullptr, nullptr);
    closesocket(listener);
  }
  ~Connection() {
    if (caller != INVALID_SOCKET) closesocket(caller);
    closesocket(board);
  }
  std::string CallerReads() {
    char buffer[256];
    const int n = recv(caller, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
};

std::unique_ptr<WindowsDoorLink> OpenLink(SOCKET s) {
  std::string refusal;
  std::unique_ptr<WindowsDoorLink> link = WindowsDoorLink::Open(s, refusal);
  EXPECT_TRUE(link) << refusal;
  return link;
}

TEST(WindowsDoorLinkTest, BytesGoBothWaysAndAWaitEndsOnTime) {
  Connection c;
  ASSERT_NE(c.board, INVALID_SOCKET);
  const std::unique_ptr<WindowsDoorLink> link = OpenLink(c.board);
  ASSERT_TRUE(link);
  size_t written = 0;
  EXPECT_EQ(link->Write("graph", 1000, written), Outcome::kDone);
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(c.CallerReads(), "graph");

  std::string bytes;
  const int64_t before = link->NowMs();
  EXPECT_EQ(link->Read(bytes, 300), Outcome::kTimeout);
  EXPECT_GE(link->NowMs() - before, 250) << "the wait lasted its time";
  EXPECT_EQ(bytes, "");
  send(c.caller, "q\x1b[A", 4, 0);
  EXPECT_EQ(link->Read(bytes, 5000), Outcome::kDone);
  EXPECT_EQ(bytes, "q\x1b[A");
  EXPECT_EQ(link->Rows(), 0) << "a socket has no size of its own";
}

TEST(WindowsDoorLinkTest, TheCallerHangingUpIsAHangUp) {
  Connection c;
  const std::unique_ptr<WindowsDoorLink> link = OpenLink(c.board);
  ASSERT_TRUE(link);
  closesocket(c.caller);
  c.caller = INVALID_SOCKET;
  std::string bytes;
  EXPECT_EQ(link->Read(bytes, -1), Outcome::kHangUp);
}

TEST(WindowsDoorLinkTest, ACallerThatStopsReadingHoldsNoWriteBeyondItsTime) {
  Connection c;
  int small = 4096;
  setsockopt(c.caller, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&small), sizeof small);
  setsockopt(c.board, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char*>(&small), sizeof small);
  const std::unique_ptr<WindowsDoorLink> link = OpenLink(c.board);
  ASSERT_TRUE(link);
  const std::string frame(64 * 1024, 'x');
  Outcome outcome = Outcome::kDone;
  size_t written = 0;
  // The buffers fill within some megabytes; each write returns within its
  // time (plus the scheduler's slack) whether it took anything or not.
  for (int n = 0; n < 20000 && outcome == Outcome::kDone; ++n) {
    const int64_t before = link->NowMs();
    outcome = link->Write(frame, 200, written);
    ASSERT_LT(link->NowMs() - before, 1500) << "a write blocked after " << written << " bytes";
  }
  EXPECT_EQ(outcome, Outcome::kTimeout) << written << " bytes taken";
  // Gone with bytes unread: the connection is reset, and the next write
  // says the caller has gone.
  closesocket(c.caller);
  c.caller = INVALID_SOCKET;
  for (int n = 0; n < 50 && outcome != Outcome::kHangUp; ++n) outcome = link->Write(frame, 200, written);
  EXPECT_EQ(outcome, Outcome::kHangUp);
}

TEST(WindowsDoorLinkTest, AHandleThatIsNoStreamSocketIsRefused) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const SOCKET datagram = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  const struct {
    const char* what;
    uintptr_t handle;
    const char* says;
  } cases[] = {
      {"an event", reinterpret_cast<uintptr_t>(event), "no socket this program has (Winsock error 10038)"},
      {"no handle", 99, "no socket this program has"},
      {"a datagram socket", datagram, "no socket this program has (not a stream)"},
  };
  for (const auto& c : cases) {
    std::string refusal;
    EXPECT_FALSE(WindowsDoorLink::Open(c.handle, refusal)) << c.what;
    EXPECT_NE(refusal.find(c.says), std::string::npos) << c.what << ": " << refusal;
    EXPECT_EQ(refusal.find("the drop file's link " + std::to_string(c.handle)), 0u) << c.what;
  }
  closesocket(datagram);
  CloseHandle(event);
}

}  // namespace
}  // namespace windows

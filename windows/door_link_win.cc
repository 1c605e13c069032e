// The door's link on a Winsock socket. The socket stays as the board made
// it (its blocking mode, any event selection of the board's): every read
// and write waits with select() first, and writes go in pieces small enough
// for a socket that select() calls writable to take at once, so no call
// blocks past its time. The control handler wakes the waits through a
// datagram socket of the link's own.
#include "windows/door_link_win.h"

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <stdexcept>

namespace windows {
namespace {

// What one send() is given: well below the room a stream socket has when
// select() calls it writable.
constexpr int kSendPiece = 1024;

SOCKET g_wake = INVALID_SOCKET;  // the control handler sends a datagram to it

void SendWake() { send(g_wake, "!", 1, 0); }

// Winsock, started once. It is never cleaned up: WSACleanup resets the
// sockets still open, and the caller's connection is the board's again
// once the door ends.
bool StartWinsock(int& error) {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  error = started;
  return started == 0;
}

// The socket's type (SOCK_STREAM, ...), or 0 with WSAGetLastError set.
int SocketType(SOCKET s) {
  int type = 0;
  int length = sizeof type;
  if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) != 0) return 0;
  return type;
}

// The inherited socket made again through Winsock's own hand-over. Wine's
// Winsock takes only the sockets made in the process (an inherited handle
// is "no socket" to it, error 10038, though the handle holds the
// connection); WSADuplicateSocket then WSASocket give one it takes.
SOCKET Reopened(SOCKET inherited) {
  WSAPROTOCOL_INFOW info;
  if (WSADuplicateSocketW(inherited, GetCurrentProcessId(), &info) != 0) return INVALID_SOCKET;
  return WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0, 0);
}

// A datagram socket on the loopback address that sends to itself.
SOCKET WakeSocket() {
  const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  auto* name = reinterpret_cast<sockaddr*>(&address);
  if (bind(s, name, length) != 0 || getsockname(s, name, &length) != 0 || connect(s, name, length) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  u_long non_blocking = 1;
  ioctlsocket(s, FIONBIO, &non_blocking);
  return s;
}

// Winsock's FD_SET, a function of its own (the macro holds a loop).
void Add(SOCKET s, fd_set& set) { FD_SET(s, &set); }

// The set of `s` alone; INVALID_SOCKET: the empty set.
fd_set SetOf(SOCKET s) {
  fd_set set;
  FD_ZERO(&set);
  if (s != INVALID_SOCKET) Add(s, set);
  return set;
}

// Milliseconds left until `deadline` (-1: no deadline, for ever).
int LeftUntil(int64_t deadline) {
  if (deadline < 0) return -1;
  return static_cast<int>(std::max<int64_t>(0, deadline - static_cast<int64_t>(GetTickCount64())));
}

int64_t DeadlineIn(int timeout_ms) {
  return timeout_ms < 0 ? -1 : static_cast<int64_t>(GetTickCount64()) + timeout_ms;
}

}  // namespace

std::unique_ptr<WindowsDoorLink> WindowsDoorLink::Open(uintptr_t handle, std::string& refusal) {
  const std::string link = "the drop file's link " + std::to_string(handle);
  int error = 0;
  if (!StartWinsock(error)) {
    refusal = link + " cannot be served: Winsock did not start (error " + std::to_string(error) + ")";
    return nullptr;
  }
  SOCKET s = static_cast<SOCKET>(handle);
  bool owned = false;
  int type = SocketType(s);
  if (type == 0 && WSAGetLastError() == WSAENOTSOCK) {
    const SOCKET reopened = Reopened(s);
    if (reopened != INVALID_SOCKET) {
      s = reopened, owned = true;
      type = SocketType(s);
    }
  }
  if (type != SOCK_STREAM) {
    refusal = link + " is no socket this program has";
    refusal += type == 0 ? " (Winsock error " + std::to_string(WSAGetLastError()) + ")" : " (not a stream)";
    if (owned) closesocket(s);
    return nullptr;
  }
  const SOCKET wake = WakeSocket();
  if (wake == INVALID_SOCKET) {
    if (owned) closesocket(s);
    throw std::runtime_error("no socket for the link's wake-ups (Winsock error " +
                             std::to_string(WSAGetLastError()) + ")");
  }
  return std::unique_ptr<WindowsDoorLink>(new WindowsDoorLink(s, owned, wake));
}

WindowsDoorLink::WindowsDoorLink(uintptr_t socket, bool owned, uintptr_t wake)
    : socket_(socket), owned_(owned), wake_(wake) {
  g_wake = wake;
  control_.emplace(SendWake);
}

WindowsDoorLink::~WindowsDoorLink() {
  control_.reset();  // no wake-up after this
  g_wake = INVALID_SOCKET;
  closesocket(static_cast<SOCKET>(wake_));
  // The board's own handle is left as it is; the process's end closes it.
  if (owned_) closesocket(static_cast<SOCKET>(socket_));
}

door::DoorLink::Outcome WindowsDoorLink::TakeControlEvent() {
  const int status = DoorControl::Take();
  if (status == 0) return Outcome::kDone;
  ending_status_ = status;
  return Outcome::kEnding;
}

WindowsDoorLink::Wait WindowsDoorLink::WaitFor(bool for_write, int timeout_ms) {
  const auto link = static_cast<SOCKET>(socket_), wake = static_cast<SOCKET>(wake_);
  fd_set readable = SetOf(wake), writable = SetOf(INVALID_SOCKET);
  Add(link, for_write ? writable : readable);
  timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  const int n = select(0, &readable, &writable, nullptr, timeout_ms < 0 ? nullptr : &limit);
  if (n == 0) return Wait::kTimeout;
  if (n < 0) return Wait::kFailed;
  if (!FD_ISSET(wake, &readable)) return Wait::kReady;
  char datagrams[16];
  while (recv(wake, datagrams, sizeof datagrams, 0) > 0) {
  }
  return Wait::kWoken;
}

std::optional<door::DoorLink::Outcome> WindowsDoorLink::AwaitReady(bool for_write,
                                                                    int64_t deadline) {
  for (;;) {
    if (TakeControlEvent() == Outcome::kEnding) return Outcome::kEnding;
    switch (WaitFor(for_write, LeftUntil(deadline))) {
      case Wait::kTimeout:
        return Outcome::kTimeout;
      case Wait::kFailed:
        return Outcome::kHangUp;
      case Wait::kWoken:
        continue;
      case Wait::kReady:
        return std::nullopt;
    }
  }
}

namespace {

// A socket of the board's that does not block may still have nothing to
// give, or no room.
bool TryAgain(int n) {
  return n < 0 && (WSAGetLastError() == WSAEWOULDBLOCK || WSAGetLastError() == WSAEINTR);
}

}  // namespace

door::DoorLink::Outcome WindowsDoorLink::Read(std::string& bytes, int timeout_ms) {
  const int64_t deadline = DeadlineIn(timeout_ms);
  for (;;) {
    if (const auto ended = AwaitReady(false, deadline)) return *ended;
    char buffer[4096];
    const int n = recv(static_cast<SOCKET>(socket_), buffer, sizeof buffer, 0);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
      return Outcome::kDone;
    }
    if (TryAgain(n)) continue;
    return Outcome::kHangUp;  // the caller closed the connection, or it broke
  }
}

door::DoorLink::Outcome WindowsDoorLink::Write(std::string_view bytes, int timeout_ms, size_t& written) {
  const int64_t deadline = DeadlineIn(timeout_ms);
  for (;;) {
    if (const auto ended = AwaitReady(true, deadline)) return *ended;
    const int piece = static_cast<int>(std::min<size_t>(bytes.size(), kSendPiece));
    const int n = send(static_cast<SOCKET>(socket_), bytes.data(), piece, 0);
    if (n > 0) {
      written += static_cast<size_t>(n);
      return Outcome::kDone;
    }
    if (TryAgain(n)) continue;
    return Outcome::kHangUp;
  }
}

int64_t WindowsDoorLink::NowMs() { return DoorNowMs(); }

console::Date WindowsDoorLink::Today() { return DoorToday(); }

}  // namespace windows

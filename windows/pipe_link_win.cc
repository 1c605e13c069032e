// The door's link on pipes. An anonymous pipe has no wait with a time limit
// (and wine's PeekNamedPipe does not serve a pipe of the host), so a reader
// thread reads standard input and a writer thread writes standard output,
// in pieces; the link waits on their events with the time it is given. A
// writer held up by a caller who stops reading keeps its piece while the
// link goes on: the end of input (the caller's hang-up) and control events
// end the waits. Neither thread is joined: one blocked in a read or write
// ends with the process.
#include "windows/pipe_link_win.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

namespace windows {

struct PipeLinkState {
  HANDLE input = nullptr, output = nullptr;
  SRWLOCK lock = SRWLOCK_INIT;
  // The reader's: bytes not yet taken, and whether input has ended.
  std::string unread;
  bool input_ended = false;
  HANDLE has_input = nullptr;    // manual reset: bytes came, or the end
  HANDLE input_gone = nullptr;   // manual reset: set at the end of input
  // The writer's: the piece it writes, and how the last one went.
  std::string piece;
  bool busy = false, finished = false, failed = false, stop = false;
  HANDLE want_write = nullptr;   // auto reset: a piece, or stop
  HANDLE wrote = nullptr;        // manual reset: the piece is done
};

namespace {

// What the writer is given at a time, so that a link that has stopped
// holds little of a drawing.
constexpr size_t kWritePiece = 1024;

HANDLE g_control = nullptr;  // manual reset: set by the control handler

void SetControlEvent() { SetEvent(g_control); }

class Locked {
 public:
  explicit Locked(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~Locked() { ReleaseSRWLockExclusive(&lock_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  SRWLOCK& lock_;
};

// The thread's hold on the state, handed over in CreateThread's argument.
using Hold = std::shared_ptr<PipeLinkState>;

DWORD WINAPI ReadInput(void* argument) {
  const Hold state = *static_cast<Hold*>(argument);
  delete static_cast<Hold*>(argument);
  for (;;) {
    char buffer[4096];
    DWORD n = 0;
    // A byte pipe reads nothing only at its end; a failure is
    // ERROR_BROKEN_PIPE once the board's end is closed.
    const bool more = ReadFile(state->input, buffer, sizeof buffer, &n, nullptr) && n > 0;
    {
      const Locked locked(state->lock);
      if (more) state->unread.append(buffer, n);
      state->input_ended = !more;
    }
    if (!more) SetEvent(state->input_gone);
    SetEvent(state->has_input);
    if (!more) return 0;
  }
}

// Writes all of `bytes`; false when the pipe fails (its reader has gone).
bool WriteWhole(HANDLE output, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!WriteFile(output, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr) || n == 0)
      return false;
    done += n;
  }
  return true;
}

DWORD WINAPI WriteOutput(void* argument) {
  const Hold state = *static_cast<Hold*>(argument);
  delete static_cast<Hold*>(argument);
  for (;;) {
    WaitForSingleObject(state->want_write, INFINITE);
    std::string piece;
    {
      const Locked locked(state->lock);
      if (state->stop) return 0;
      piece = state->piece;
    }
    const bool ok = WriteWhole(state->output, piece);
    {
      const Locked locked(state->lock);
      state->busy = false, state->finished = true, state->failed = !ok;
    }
    SetEvent(state->wrote);
    if (!ok) return 0;
  }
}

bool Start(LPTHREAD_START_ROUTINE routine, const Hold& state) {
  auto* hold = new Hold(state);
  const HANDLE thread = CreateThread(nullptr, 0, routine, hold, 0, nullptr);
  if (!thread) {
    delete hold;
    return false;
  }
  CloseHandle(thread);
  return true;
}

// What the standard handle is, for the refusal: "" when it is a pipe.
std::string NoPipe(DWORD which, const char* name) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return std::string(name) + " is closed";
  switch (GetFileType(handle)) {
    case FILE_TYPE_PIPE:
      return std::string();
    case FILE_TYPE_CHAR:
      return std::string(name) + " is a console (a local caller), not a pipe";
    default:
      return std::string(name) + " is a file, not a pipe";
  }
}

HANDLE NewEvent(bool manual) {
  const HANDLE event = CreateEventW(nullptr, manual ? TRUE : FALSE, FALSE, nullptr);
  if (!event) throw std::runtime_error("no event for the door's link (error " + std::to_string(GetLastError()) + ")");
  return event;
}

// Milliseconds left until `deadline` (-1: no deadline), as a wait takes it.
DWORD LeftUntil(int64_t deadline) {
  if (deadline < 0) return INFINITE;
  return static_cast<DWORD>(std::max<int64_t>(0, deadline - static_cast<int64_t>(GetTickCount64())));
}

int64_t DeadlineIn(int timeout_ms) {
  return timeout_ms < 0 ? -1 : static_cast<int64_t>(GetTickCount64()) + timeout_ms;
}

}  // namespace

std::unique_ptr<PipeDoorLink> PipeDoorLink::Open(std::string& refusal) {
  std::string why = NoPipe(STD_INPUT_HANDLE, "standard input");
  if (why.empty()) why = NoPipe(STD_OUTPUT_HANDLE, "standard output");
  if (!why.empty()) {
    refusal = "a door on standard input and output is served on Windows only over pipes: " + why;
    return nullptr;
  }
  if (!g_control) g_control = NewEvent(true);
  ResetEvent(g_control);  // before the handler that sets it is installed
  auto state = std::make_shared<PipeLinkState>();
  state->input = GetStdHandle(STD_INPUT_HANDLE);
  state->output = GetStdHandle(STD_OUTPUT_HANDLE);
  state->has_input = NewEvent(true);
  state->input_gone = NewEvent(true);
  state->want_write = NewEvent(false);
  state->wrote = NewEvent(true);
  if (!Start(ReadInput, state) || !Start(WriteOutput, state))
    throw std::runtime_error("no thread for the door's link (error " + std::to_string(GetLastError()) + ")");
  return std::unique_ptr<PipeDoorLink>(new PipeDoorLink(std::move(state)));
}

PipeDoorLink::PipeDoorLink(std::shared_ptr<PipeLinkState> state)
    : state_(std::move(state)), control_(SetControlEvent) {}

PipeDoorLink::~PipeDoorLink() {
  {
    const Locked locked(state_->lock);
    state_->stop = true;  // an idle writer ends; a busy one ends with the process
  }
  SetEvent(state_->want_write);
}

door::DoorLink::Outcome PipeDoorLink::TakeControlEvent() {
  ResetEvent(g_control);
  const int status = DoorControl::Take();
  if (status == 0) return Outcome::kDone;
  ending_status_ = status;
  return Outcome::kEnding;
}

door::DoorLink::Outcome PipeDoorLink::Read(std::string& bytes, int timeout_ms) {
  const int64_t deadline = DeadlineIn(timeout_ms);
  for (;;) {
    if (TakeControlEvent() == Outcome::kEnding) return Outcome::kEnding;
    {
      const Locked locked(state_->lock);
      if (!state_->unread.empty()) {
        bytes += state_->unread;
        state_->unread.clear();
        return Outcome::kDone;
      }
      if (state_->input_ended) return Outcome::kHangUp;
      ResetEvent(state_->has_input);  // the reader sets it after its next bytes
    }
    const HANDLE events[2] = {state_->has_input, g_control};
    if (WaitForMultipleObjects(2, events, FALSE, LeftUntil(deadline)) == WAIT_TIMEOUT) return Outcome::kTimeout;
  }
}

door::DoorLink::Outcome PipeDoorLink::TakeFinishedPiece(std::string_view bytes, size_t& written) {
  const Locked locked(state_->lock);
  if (state_->failed) return Outcome::kHangUp;  // the writer has ended
  if (!state_->finished) return Outcome::kTimeout;
  state_->finished = false;
  const std::string piece = std::move(state_->piece);
  state_->piece.clear();
  if (bytes.substr(0, piece.size()) != piece) return Outcome::kTimeout;
  written += piece.size();
  return Outcome::kDone;
}

door::DoorLink::Outcome PipeDoorLink::Write(std::string_view bytes, int timeout_ms, size_t& written) {
  const int64_t deadline = DeadlineIn(timeout_ms);
  for (;;) {
    if (TakeControlEvent() == Outcome::kEnding) return Outcome::kEnding;
    const Outcome finished = TakeFinishedPiece(bytes, written);
    if (finished != Outcome::kTimeout) return finished;
    {
      const Locked locked(state_->lock);
      if (state_->input_ended) return Outcome::kHangUp;
      // A piece finished since it was looked at is taken first, next time
      // round (the event is set).
      if (!state_->busy && !state_->finished) {
        state_->piece.assign(bytes.substr(0, kWritePiece));
        state_->busy = true;
        ResetEvent(state_->wrote);
        SetEvent(state_->want_write);
      }
    }
    const HANDLE events[3] = {state_->wrote, state_->input_gone, g_control};
    if (WaitForMultipleObjects(3, events, FALSE, LeftUntil(deadline)) == WAIT_TIMEOUT) return Outcome::kTimeout;
  }
}

int64_t PipeDoorLink::NowMs() { return DoorNowMs(); }

console::Date PipeDoorLink::Today() { return DoorToday(); }

}  // namespace windows

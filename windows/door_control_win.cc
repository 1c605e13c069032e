// The control handler of a door's link: it records the ending status and
// wakes the link; a console that closes is held open until the run ends.
#include "windows/door_control_win.h"

#include <windows.h>

#include <stdexcept>

#include "console/exit_status.h"

namespace windows {
namespace {

// How long the handler holds a closing console open for the run to end;
// Windows ends the process itself some 5 s after the close.
constexpr DWORD kCloseGraceMs = 4000;

// Process-wide state for the control handler: there is one link.
bool g_open = false;
volatile LONG g_control_status = 0;  // the ending status a control event asks for
void (*g_wake)() = nullptr;          // ends the link's waits
HANDLE g_given_back = nullptr;       // set once the link has ended

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterlockedExchange(&g_control_status, console::kExitBreak);
      g_wake();
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      InterlockedExchange(&g_control_status, console::kExitHangUp);
      g_wake();
      // Returning lets Windows end the process: first the run ends.
      WaitForSingleObject(g_given_back, kCloseGraceMs);
      ExitProcess(console::kExitHangUp);
    default:
      return FALSE;
  }
}

}  // namespace

DoorControl::DoorControl(void (*wake)()) {
  if (g_open) throw std::logic_error("a door's link is already open");
  g_open = true;
  g_control_status = 0;
  g_wake = wake;
  if (!g_given_back) g_given_back = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(g_given_back);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

DoorControl::~DoorControl() {
  SetConsoleCtrlHandler(OnControlEvent, FALSE);
  SetEvent(g_given_back);
  g_open = false;
}

int DoorControl::Take() { return static_cast<int>(InterlockedExchange(&g_control_status, 0)); }

int64_t DoorNowMs() { return static_cast<int64_t>(GetTickCount64()); }

console::Date DoorToday() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return console::Date{now.wYear, now.wMonth, now.wDay};
}

}  // namespace windows

// A board for the test of busyplot.exe's door: it listens on the loopback
// address, takes one caller's connection, writes the drop file with the
// accepted socket's handle in it and starts the door with that handle
// inherited, as Windows board software does; it keeps its own handle open
// until the door has ended.
//   door_board BUSYPLOT_EXE DROP_FILE_TEMPLATE DROP_FILE [ARGUMENT...]
// Prints "port N" once it listens and "status N" once the door has ended
// (Ctrl-C and Ctrl-Break on the console are the door's to take);
// every %HANDLE% of the template becomes the socket's handle. Exits with
// the door's status, or 1 when something before it failed.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int Fail(const char* what) {
  std::printf("board: %s failed (error %d)\n", what, WSAGetLastError());
  return 1;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A command-line argument quoted as CommandLineToArgvW reads it back
// (the test's arguments hold no quotes or backslashes before one).
std::wstring Quoted(const wchar_t* argument) { return L"\"" + std::wstring(argument) + L"\""; }

// The board stays to report the door's status. (A handler, not Ctrl-C
// ignored: a child would inherit that.)
BOOL WINAPI OnControlEvent(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fputs("usage: door_board BUSYPLOT_EXE DROP_FILE_TEMPLATE DROP_FILE [ARGUMENT...]\n", stderr);
    return 2;
  }
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return Fail("WSAStartup");
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  auto* name = reinterpret_cast<sockaddr*>(&address);
  if (listener == INVALID_SOCKET || bind(listener, name, length) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, name, &length) != 0)
    return Fail("listening");
  std::printf("port %d\n", ntohs(address.sin_port));
  std::fflush(stdout);
  const SOCKET caller = accept(listener, nullptr, nullptr);
  if (caller == INVALID_SOCKET) return Fail("accept");
  closesocket(listener);
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    return Fail("SetHandleInformation");

  std::ifstream template_file(argv[2], std::ios::binary);
  std::stringstream text;
  text << template_file.rdbuf();
  std::ofstream(argv[3], std::ios::binary)
      << Replaced(text.str(), "%HANDLE%", std::to_string(static_cast<unsigned long long>(caller)));

  std::wstring command = Quoted(argv[1]) + L" " + Quoted((L"--door=" + std::wstring(argv[3])).c_str());
  for (int i = 4; i < argc; ++i) command += L" " + Quoted(argv[i]);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION door{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &door))
    return Fail("CreateProcess");
  CloseHandle(door.hThread);
  WaitForSingleObject(door.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(door.hProcess, &status);
  CloseHandle(door.hProcess);
  std::printf("status %lu\n", status);
  std::fflush(stdout);
  closesocket(caller);
  return static_cast<int>(status);
}

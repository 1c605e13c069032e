// The Windows console. The control handler runs on a thread of its own: it
// only sets a flag and wakes the input wait through an event; everything
// else happens in the program's flow. The PC screen's cells are written with
// WriteConsoleOutputW, one rectangle around what changed per flush.
#include "windows/console_win.h"

#include <windows.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

#include "console/cp437.h"
#include "console/exit_status.h"
#include "windows/changed_rect.h"
#include "windows/key_events_win.h"
#include "windows/log_watch_win.h"

namespace windows {

using console::Cell;
using console::Cursor;
using console::CursorShape;
using console::Date;
using console::Input;
using console::RunEnded;
using console::kCells;
using console::kColumns;
using console::kRows;
namespace {

// Process-wide state for the control handler: there is one console.
bool g_open = false;
volatile LONG g_interrupted = 0;  // Ctrl-C or Ctrl-Break
volatile LONG g_closing = 0;      // the window is closed, or the session ends
HANDLE g_wake = nullptr;          // set by the handler
HANDLE g_given_back = nullptr;    // set once the console is given back

// How long the handler holds a closing console open for the run to end;
// Windows ends the process itself some 5 s after the close.
constexpr DWORD kCloseGraceMs = 4000;

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      InterlockedExchange(&g_interrupted, 1);
      SetEvent(g_wake);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      InterlockedExchange(&g_closing, 1);
      SetEvent(g_wake);
      // Returning lets Windows end the process: first the run ends and
      // gives the console back, with its own exit code.
      WaitForSingleObject(g_given_back, kCloseGraceMs);
      ExitProcess(console::kExitHangUp);  // as a hang-up on a terminal
    default:
      return FALSE;
  }
}

// The Unicode form of a code page 437 code (all of them are in the BMP).
WCHAR Cp437ToWide(uint8_t code) {
  const auto* s = reinterpret_cast<const unsigned char*>(console::Cp437ToUtf8(code));
  if (s[0] < 0x80) return s[0];
  if ((s[0] & 0xE0) == 0xC0) return static_cast<WCHAR>(((s[0] & 0x1F) << 6) | (s[1] & 0x3F));
  return static_cast<WCHAR>(((s[0] & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
}

// A character the console showed, as screen memory holds it.
uint8_t WideToCp437(WCHAR c) {
  if (c == 0) return ' ';
  const int code = console::Utf8ToCp437(c);
  return code < 0 ? '?' : static_cast<uint8_t>(code);
}

ULONGLONG NowMs() { return GetTickCount64(); }

bool IsConsole(HANDLE h) {
  DWORD mode;
  return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

// The console's cells of a rectangle of screen memory, row by row.
std::vector<CHAR_INFO> ConsoleCells(const console::Screen& cells, const CellRect& r) {
  const int width = r.Width(), height = r.Height();
  std::vector<CHAR_INFO> buffer(static_cast<size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Cell& cell = cells[(r.top + y) * kColumns + r.left + x];
      CHAR_INFO& out = buffer[static_cast<size_t>(y * width + x)];
      out.Char.UnicodeChar = Cp437ToWide(cell.character);
      out.Attributes = cell.attribute;
    }
  }
  return buffer;
}

constexpr DWORD kRecordsPerRead = 128;

// Reads the input records waiting, at most a buffer's worth, without
// blocking; how many it read (0: none waiting, or the read failed).
DWORD ReadWaitingRecords(HANDLE input, INPUT_RECORD (&records)[kRecordsPerRead]) {
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(input, &waiting) || waiting == 0) return 0;
  DWORD got = 0;
  if (!ReadConsoleInputW(input, records, std::min<DWORD>(waiting, kRecordsPerRead), &got)) return 0;
  return got;
}

// The PC keys of a key record, as often as it repeats.
void AppendKeys(const KEY_EVENT_RECORD& k, std::deque<Input>& keys) {
  const KeyEvent event{k.bKeyDown != FALSE, k.wVirtualKeyCode, k.wVirtualScanCode,
                       static_cast<char16_t>(k.uChar.UnicodeChar), k.dwControlKeyState};
  const std::optional<Input> input = TranslateKeyEvent(event);
  if (!input) return;
  const int repeat = std::max<int>(1, k.wRepeatCount);
  for (int n = 0; n < repeat; ++n) keys.push_back(*input);
}

// The click of a mouse record, given the buttons held at the last one
// (updated): a press is a button held now that was not held before; its
// release reports nothing, nor do moves and wheels.
std::optional<Input> Click(const MOUSE_EVENT_RECORD& m, unsigned long& buttons_held) {
  if (m.dwEventFlags != 0 && m.dwEventFlags != DOUBLE_CLICK) return std::nullopt;
  const DWORD pressed = m.dwButtonState & ~buttons_held;
  buttons_held = m.dwButtonState;
  if (pressed & FROM_LEFT_1ST_BUTTON_PRESSED) return Input::LeftClick();
  if (pressed & RIGHTMOST_BUTTON_PRESSED) return Input::RightClick();
  return std::nullopt;
}

}  // namespace

struct WindowsConsole::System {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  COORD origin{0, 0};  // the PC screen's top left in the buffer
  DWORD saved_input_mode = 0;
  DWORD run_input_mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO saved_buffer{};
  CONSOLE_CURSOR_INFO saved_cursor{};
  bool buffer_resized = false;
  bool window_moved = false;
};

bool StartedOnConsole() {
  return IsConsole(GetStdHandle(STD_INPUT_HANDLE)) && IsConsole(GetStdHandle(STD_OUTPUT_HANDLE));
}

WindowsConsole::WindowsConsole() : system_(std::make_unique<System>()) {
  if (g_open) throw std::logic_error("a Windows console is already open");
  System& s = *system_;
  s.input = GetStdHandle(STD_INPUT_HANDLE);
  s.output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!IsConsole(s.input) || !IsConsole(s.output) ||
      !GetConsoleScreenBufferInfo(s.output, &s.saved_buffer))
    throw std::runtime_error("standard input and output are no console");
  GetConsoleMode(s.input, &s.saved_input_mode);
  GetConsoleCursorInfo(s.output, &s.saved_cursor);
  g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g_given_back = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_interrupted = 0;
  g_closing = 0;
  g_open = true;

  // The buffer keeps its scroll-back; it grows only where it is smaller
  // than the PC screen. The PC screen starts at the window's top row, moved
  // up where the buffer ends too soon, and down to keep the cursor on it.
  const CONSOLE_SCREEN_BUFFER_INFO& b = s.saved_buffer;
  COORD size = b.dwSize;
  if (size.X < kColumns || size.Y < kRows) {
    size.X = std::max<SHORT>(size.X, kColumns);
    size.Y = std::max<SHORT>(size.Y, kRows);
    s.buffer_resized = SetConsoleScreenBufferSize(s.output, size) != 0;
    if (!s.buffer_resized) size = b.dwSize;
  }
  SHORT top = b.srWindow.Top;
  if (b.dwCursorPosition.Y >= top + kRows) top = static_cast<SHORT>(b.dwCursorPosition.Y - (kRows - 1));
  top = std::max<SHORT>(0, std::min<SHORT>(top, static_cast<SHORT>(size.Y - kRows)));
  s.origin = COORD{0, top};
  // The window shows exactly the PC screen where the console lets it (a
  // terminal hosting the console may not).
  SMALL_RECT window{0, top, kColumns - 1, static_cast<SHORT>(top + kRows - 1)};
  if (window.Left != b.srWindow.Left || window.Top != b.srWindow.Top ||
      window.Right != b.srWindow.Right || window.Bottom != b.srWindow.Bottom)
    s.window_moved = SetConsoleWindowInfo(s.output, TRUE, &window) != 0;

  // Screen memory starts as what the console shows; the normal colours are
  // the ones under the cursor.
  std::vector<CHAR_INFO> cells(kCells);
  SMALL_RECT region{0, top, kColumns - 1, static_cast<SHORT>(top + kRows - 1)};
  if (ReadConsoleOutputW(s.output, cells.data(), COORD{kColumns, kRows}, COORD{0, 0}, &region)) {
    for (int i = 0; i < kCells; ++i) {
      cells_[i].character = WideToCp437(cells[i].Char.UnicodeChar);
      cells_[i].attribute = static_cast<uint8_t>(cells[i].Attributes & 0xFF);
    }
  }
  WORD under_cursor = b.wAttributes;
  DWORD read = 0;
  if (ReadConsoleOutputAttribute(s.output, &under_cursor, 1, b.dwCursorPosition, &read) && read == 1)
    normal_attribute_ = static_cast<uint8_t>(under_cursor & 0xFF);
  else
    normal_attribute_ = static_cast<uint8_t>(b.wAttributes & 0xFF);
  shown_ = cells_;

  const int column = std::clamp<int>(b.dwCursorPosition.X + 1, 1, kColumns);
  const int row = std::clamp<int>(b.dwCursorPosition.Y - top + 1, 1, kRows);
  cursor_ = Cursor{column, row, CursorShape::kUnderline, false};
  shown_cursor_ = cursor_;
  cursor_known_ = s.saved_cursor.bVisible != FALSE;

  // Keys as they are pressed: no line editing, no echo; resizes reported so
  // that the screen can be painted again. Ctrl-C stays the system's: it
  // comes through the control handler (as it does from wine on a tty, which
  // sends nothing else for it), or as a key where a console passes it on.
  s.run_input_mode = (s.saved_input_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                                               ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT)) |
                     ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
  SetConsoleMode(s.input, s.run_input_mode);
  // A process started with Ctrl-C ignored (a parent's choice that children
  // inherit) would never see it: Ctrl-C is Ctrl-Break here, always.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

WindowsConsole::~WindowsConsole() {
  System& s = *system_;
  Flush();
  SetConsoleMode(s.input, s.saved_input_mode);
  SetConsoleCursorInfo(s.output, &s.saved_cursor);
  SetConsoleTextAttribute(s.output, s.saved_buffer.wAttributes);
  // The cursor stays where the run left it; the window and buffer are
  // given back with it in view.
  if (s.buffer_resized) {
    SMALL_RECT one{0, 0, 0, 0};
    SetConsoleWindowInfo(s.output, TRUE, &one);
    SetConsoleScreenBufferSize(s.output, s.saved_buffer.dwSize);
  }
  if (s.window_moved || s.buffer_resized) {
    SMALL_RECT window = s.saved_buffer.srWindow;
    const SHORT height = static_cast<SHORT>(window.Bottom - window.Top);
    const SHORT cursor_row = static_cast<SHORT>(s.origin.Y + cursor_.row - 1);
    if (cursor_row > window.Bottom) window.Top = static_cast<SHORT>(cursor_row - height);
    if (cursor_row < window.Top) window.Top = cursor_row;
    window.Bottom = static_cast<SHORT>(window.Top + height);
    SetConsoleWindowInfo(s.output, TRUE, &window);
  }
  SetConsoleCtrlHandler(OnControlEvent, FALSE);
  g_open = false;
  SetEvent(g_given_back);
}

void WindowsConsole::OnClear() { clear_pending_ = true; }

void WindowsConsole::Flush() {
  if (clear_pending_) ClearWindow();
  if (const std::optional<CellRect> changed = ChangedRect(cells_, shown_, repaint_all_)) WriteCells(*changed);
  PlaceCursor();
}

void WindowsConsole::ClearWindow() {
  // A clear blanks the whole window, also where it is larger than the PC
  // screen.
  System& s = *system_;
  clear_pending_ = false;
  CONSOLE_SCREEN_BUFFER_INFO b;
  if (!GetConsoleScreenBufferInfo(s.output, &b)) {
    repaint_all_ = true;
    return;
  }
  const SHORT top = std::min(b.srWindow.Top, s.origin.Y);
  const SHORT bottom = std::max<SHORT>(b.srWindow.Bottom, static_cast<SHORT>(s.origin.Y + kRows - 1));
  const DWORD width = static_cast<DWORD>(std::max<SHORT>(b.dwSize.X, kColumns));
  DWORD done;
  for (SHORT y = top; y <= bottom && y < b.dwSize.Y; ++y) {
    FillConsoleOutputCharacterW(s.output, L' ', width, COORD{0, y}, &done);
    FillConsoleOutputAttribute(s.output, normal_attribute_, width, COORD{0, y}, &done);
  }
  shown_.fill(Cell{' ', normal_attribute_});
}

void WindowsConsole::WriteCells(const CellRect& r) {
  System& s = *system_;
  const std::vector<CHAR_INFO> buffer = ConsoleCells(cells_, r);
  SMALL_RECT region{static_cast<SHORT>(s.origin.X + r.left), static_cast<SHORT>(s.origin.Y + r.top),
                    static_cast<SHORT>(s.origin.X + r.right), static_cast<SHORT>(s.origin.Y + r.bottom)};
  const COORD size{static_cast<SHORT>(r.Width()), static_cast<SHORT>(r.Height())};
  if (!WriteConsoleOutputW(s.output, buffer.data(), size, COORD{0, 0}, &region)) return;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) shown_[y * kColumns + x] = cells_[y * kColumns + x];
  repaint_all_ = false;
}

void WindowsConsole::PlaceCursor() {
  System& s = *system_;
  const bool visible = cursor_.shape != CursorShape::kHidden;
  if (!cursor_known_ || visible != (shown_cursor_.shape != CursorShape::kHidden)) {
    CONSOLE_CURSOR_INFO info = s.saved_cursor;
    info.bVisible = visible ? TRUE : FALSE;
    SetConsoleCursorInfo(s.output, &info);
  }
  if (!cursor_known_ || cursor_.column != shown_cursor_.column || cursor_.row != shown_cursor_.row)
    SetConsoleCursorPosition(s.output, COORD{static_cast<SHORT>(s.origin.X + cursor_.column - 1),
                                             static_cast<SHORT>(s.origin.Y + cursor_.row - 1)});
  shown_cursor_ = cursor_;
  cursor_known_ = true;
}

void WindowsConsole::ScrollUp() {
  System& s = *system_;
  SMALL_RECT region{s.origin.X, s.origin.Y, static_cast<SHORT>(s.origin.X + kColumns - 1),
                    static_cast<SHORT>(s.origin.Y + kRows - 1)};
  CHAR_INFO fill;
  fill.Char.UnicodeChar = L' ';
  fill.Attributes = normal_attribute_;
  const COORD destination{s.origin.X, static_cast<SHORT>(s.origin.Y - 1)};
  ScrollConsoleScreenBufferW(s.output, &region, &region, destination, &fill);
  std::copy(shown_.begin() + kColumns, shown_.end(), shown_.begin());
  std::fill(shown_.end() - kColumns, shown_.end(), Cell{' ', normal_attribute_});
}

void WindowsConsole::EmitLine(const std::string& text, const Cursor& line_start) {
  (void)text;
  Flush();
  if (line_start.row == kRows) ScrollUp();
}

void WindowsConsole::ThrowIfClosing() {
  if (g_closing) throw RunEnded{console::kExitHangUp};
}

void WindowsConsole::ReadRecords() {
  INPUT_RECORD records[kRecordsPerRead];
  while (const DWORD got = ReadWaitingRecords(system_->input, records)) {
    for (DWORD i = 0; i < got; ++i) {
      const INPUT_RECORD& r = records[i];
      if (r.EventType == KEY_EVENT) {
        AppendKeys(r.Event.KeyEvent, keys_);
      } else if (r.EventType == MOUSE_EVENT) {
        if (!mouse_on_) continue;
        if (const std::optional<Input> click = Click(r.Event.MouseEvent, mouse_buttons_)) keys_.push_back(*click);
      } else if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        repaint_all_ = true;
      }
    }
  }
}

Input WindowsConsole::NextInput() {
  System& s = *system_;
  for (;;) {
    ThrowIfClosing();
    if (InterlockedExchange(&g_interrupted, 0)) return Input::Break();
    if (!keys_.empty()) {
      const Input next = keys_.front();
      keys_.pop_front();
      return next;
    }
    if (repaint_all_) Flush();
    // The watch's handle, or its check by time, ends the wait too.
    HANDLE handles[3] = {s.input, g_wake, watch_ ? watch_->handle() : nullptr};
    const DWORD count = handles[2] != nullptr ? 3 : 2;
    const int check_ms = watch_ ? watch_->CheckDueMs() : -1;
    const DWORD ready =
        WaitForMultipleObjects(count, handles, FALSE, check_ms < 0 ? INFINITE : static_cast<DWORD>(check_ms));
    if (ready == WAIT_OBJECT_0) ReadRecords();
    else if (ready == WAIT_FAILED) throw RunEnded{console::kExitHangUp};  // the console has gone
    else if ((ready == WAIT_OBJECT_0 + 2 || ready == WAIT_TIMEOUT) && watch_ && watch_->Take()) {
      NoteChange();
      return Input::FileChanged();
    }
  }
}

bool WindowsConsole::InputWaiting() {
  ThrowIfClosing();
  if (g_interrupted) return true;
  if (watch_ && watch_->Take()) NoteChange();
  ReadRecords();
  if (repaint_all_) Flush();
  return !keys_.empty();
}

bool WindowsConsole::BreakPressed() {
  InputWaiting();
  const auto is_break = [](const Input& in) { return in.kind == Input::Kind::kBreak; };
  return InterlockedExchange(&g_interrupted, 0) || std::any_of(keys_.begin(), keys_.end(), is_break);
}

void WindowsConsole::DiscardInput() {
  FlushConsoleInputBuffer(system_->input);
  keys_.clear();
}

void WindowsConsole::Wait(int milliseconds) {
  Flush();
  const ULONGLONG deadline = NowMs() + static_cast<ULONGLONG>(std::max(milliseconds, 0));
  for (;;) {
    ThrowIfClosing();
    const ULONGLONG now = NowMs();
    if (now >= deadline) return;
    // Only the handler's event: keys pressed meanwhile wait for the next
    // read. A wait that ran its full time is over.
    if (WaitForSingleObject(g_wake, static_cast<DWORD>(deadline - now)) == WAIT_TIMEOUT) return;
  }
}

void WindowsConsole::Tone(int hertz, int milliseconds) {
  Flush();
  const ULONGLONG start = NowMs();
  // Beep takes 37 to 32,767 Hz; it plays the tone to its end, except where
  // it returns at once (a console without a speaker, wine): the rest of the
  // tone's length is waited out, so that timing is the PC's either way.
  if (hertz >= 37 && hertz <= 32767 && milliseconds > 0)
    Beep(static_cast<DWORD>(hertz), static_cast<DWORD>(milliseconds));
  const ULONGLONG spent = NowMs() - start;
  if (spent < static_cast<ULONGLONG>(std::max(milliseconds, 0)))
    Wait(milliseconds - static_cast<int>(spent));
  else
    ThrowIfClosing();
}

void WindowsConsole::Bell() {
  Flush();
  DWORD written;
  WriteConsoleW(system_->output, L"\a", 1, &written, nullptr);
}

Date WindowsConsole::Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return Date{now.wYear, now.wMonth, now.wDay};
}

void WindowsConsole::EnableMouse(bool on) {
  System& s = *system_;
  DWORD mode = s.run_input_mode;
  // Quick edit would take the clicks for selecting text.
  if (on) mode = (mode | ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS) & ~static_cast<DWORD>(ENABLE_QUICK_EDIT_MODE);
  SetConsoleMode(s.input, mode);
  mouse_on_ = on;
  mouse_buttons_ = 0;
}

}  // namespace windows

// The test of busyplot.exe on a real Windows console (wine's, in a tty).
// It starts the program on its own console, types with WriteConsoleInputW
// and reads every cell back with ReadConsoleOutputW. Each screen is compared
// with the one the in-memory console holds after the same keys, cell for
// cell (character and attribute) and with the cursor; the exit code and the
// bytes of TIMELOG.BBS are compared too, and a few things are checked on
// their own (texts, the normal colours, the "^C" line).
//   console_driver BUSYPLOT_EXE
// Exits 0 when all holds, 1 on a failure, 77 when there is no console.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/run.h"
#include "console/cp437.h"
#include "testing/memory_console.h"
#include "windows/key_events_win.h"
#include "usagelog/log_file.h"
#include "testing/typical_log.h"
#include "usagelog/usage_log.h"
#include "windows/file_ops_win.h"

namespace {

namespace fs = std::filesystem;
using console::Input;
using console::kColumns;
using console::kRows;

constexpr DWORD kSettleMs = 8000;  // the longest a screen may take to show

HANDLE g_input, g_output;
int g_failures = 0;

void Fail(const std::string& scenario, const std::string& what) {
  std::printf("FAIL %s: %s\n", scenario.c_str(), what.c_str());
  ++g_failures;
}

// --- What is typed: console input records, and the model's inputs.

struct Press {
  std::vector<INPUT_RECORD> records;
  std::optional<Input> model;  // what the in-memory console is given
};

INPUT_RECORD KeyRecord(bool down, WORD vk, WORD scan, wchar_t ch, DWORD keys) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = vk;
  r.Event.KeyEvent.wVirtualScanCode = scan;
  r.Event.KeyEvent.uChar.UnicodeChar = ch;
  r.Event.KeyEvent.dwControlKeyState = keys;
  return r;
}

// A key pressed and released; the model gets what the translation of the
// key event gives (that table is tested on its own).
Press Key(WORD vk, WORD scan, wchar_t ch = 0, DWORD keys = 0) {
  Press p;
  p.records = {KeyRecord(true, vk, scan, ch, keys), KeyRecord(false, vk, scan, ch, keys)};
  p.model = windows::TranslateKeyEvent({true, vk, scan, static_cast<char16_t>(ch), keys});
  return p;
}

Press Char(char c) {
  const WORD vk = static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return Key(vk, 0, static_cast<wchar_t>(c));
}

const Press kF1 = Key(VK_F1, 0x3B), kF2 = Key(VK_F2, 0x3C), kF3 = Key(VK_F3, 0x3D),
            kF10 = Key(VK_F10, 0x44), kUp = Key(VK_UP, 0x48, 0, ENHANCED_KEY),
            kRight = Key(VK_RIGHT, 0x4D, 0, ENHANCED_KEY), kEsc = Key(VK_ESCAPE, 0x01, 0x1B),
            kEnter = Key(VK_RETURN, 0x1C, L'\r'), kDel = Key(VK_DELETE, 0x53, 0, ENHANCED_KEY),
            kAltD = Key('D', 0x20, L'd', LEFT_ALT_PRESSED),
            kCtrlC = Key('C', 0x2E, 3, LEFT_CTRL_PRESSED);

Press Click(DWORD button, Input model) {
  Press p;
  INPUT_RECORD r{};
  r.EventType = MOUSE_EVENT;
  r.Event.MouseEvent.dwMousePosition = COORD{48, 4};
  r.Event.MouseEvent.dwButtonState = button;
  p.records.push_back(r);
  r.Event.MouseEvent.dwButtonState = 0;
  p.records.push_back(r);
  p.model = model;
  return p;
}

// The console's report of a new size, after which the program paints every
// cell again (here over cells the driver scribbled on: see Step::scribble).
Press Resized() {
  Press p;
  INPUT_RECORD r{};
  r.EventType = WINDOW_BUFFER_SIZE_EVENT;
  r.Event.WindowBufferSizeEvent.dwSize = COORD{kColumns, kRows};
  p.records.push_back(r);
  return p;
}

const Press kLeftClick = Click(FROM_LEFT_1ST_BUTTON_PRESSED, Input::LeftClick());
const Press kRightClick = Click(RIGHTMOST_BUTTON_PRESSED, Input::RightClick());

// --- The screen as the console shows it.

struct Shown {
  std::vector<console::Cell> cells;
  int column = 0, row = 0;
  bool cursor_visible = false;
};

Shown ReadScreen() {
  Shown s;
  std::vector<CHAR_INFO> buffer(console::kCells);
  SMALL_RECT region{0, 0, kColumns - 1, kRows - 1};
  ReadConsoleOutputW(g_output, buffer.data(), COORD{kColumns, kRows}, COORD{0, 0}, &region);
  for (const CHAR_INFO& c : buffer) {
    const int code = c.Char.UnicodeChar == L' ' ? ' ' : console::Utf8ToCp437(c.Char.UnicodeChar);
    s.cells.push_back({static_cast<uint8_t>(code < 0 ? '?' : code), static_cast<uint8_t>(c.Attributes & 0xFF)});
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  GetConsoleScreenBufferInfo(g_output, &info);
  s.column = info.dwCursorPosition.X + 1;
  s.row = info.dwCursorPosition.Y + 1;
  CONSOLE_CURSOR_INFO cursor;
  GetConsoleCursorInfo(g_output, &cursor);
  s.cursor_visible = cursor.bVisible != FALSE;
  return s;
}

// Blank cells and the cursor home, as a console a user starts from.
void ResetConsole(WORD attribute) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  GetConsoleScreenBufferInfo(g_output, &info);
  DWORD done;
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  FillConsoleOutputCharacterW(g_output, L' ', cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(g_output, attribute, cells, COORD{0, 0}, &done);
  SetConsoleCursorPosition(g_output, COORD{0, 0});
  SetConsoleTextAttribute(g_output, attribute);
  // A shell's console: a visible cursor, keys read by lines and echoed.
  CONSOLE_CURSOR_INFO cursor{25, TRUE};
  SetConsoleCursorInfo(g_output, &cursor);
  SetConsoleMode(g_input, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  FlushConsoleInputBuffer(g_input);
}

std::string RowText(const std::vector<console::Cell>& cells, int row) {
  std::string text;
  for (int c = 0; c < kColumns; ++c) text += console::Cp437ToUtf8(cells[(row - 1) * kColumns + c].character);
  return text;
}

// --- The model: the same keys on the in-memory console.

struct Model {
  console::Screen cells;
  console::Cursor cursor;
  bool ended = false;
  int exit_code = 0;
  std::vector<uint8_t> log;
};

std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = _wfopen(path.c_str(), L"rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return bytes;
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

console::Date Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay};
}

// The in-memory console started on a blank screen of the given normal
// colours, as the Windows console finds them under its cursor.
class ModelConsole : public console::MemoryConsole {
 public:
  explicit ModelConsole(uint8_t normal) {
    normal_attribute_ = normal;
    cells_.fill(console::Cell{' ', normal});
  }
};

// Runs the program on the in-memory console over a copy of the log, up to
// where it waits for a key after `inputs`, or to its end.
Model RunModel(const fs::path& dir, const std::optional<std::vector<uint8_t>>& log,
               const std::vector<Input>& inputs, uint8_t normal) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (log) WriteBytes(dir / usagelog::kLogFileName, *log);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  ModelConsole con(normal);
  con.SetToday(Today());
  for (const Input& in : inputs) con.Press(in);
  windows::WindowsFileOps files;
  Model m;
  try {
    m.exit_code = app::RunProgram(con, files);
    m.ended = true;
  } catch (const console::ScriptExhausted&) {
  }
  fs::current_path(old);
  m.cells = con.cells();
  m.cursor = con.cursor();
  m.log = FileBytes(dir / usagelog::kLogFileName);
  return m;
}

// --- A scenario: steps of keys, each followed by the screen it leads to.

using ScreenCheck = std::function<void(const Shown&, const std::string&)>;

struct Step {
  Step(std::vector<Press> p = {}, ScreenCheck c = nullptr, bool blinking = false, bool scribble_first = false,
       std::optional<std::vector<uint8_t>> board_writes = std::nullopt)
      : presses(std::move(p)), check(std::move(c)), blinking_row_18(blinking), scribble(scribble_first),
        board(std::move(board_writes)) {}
  std::vector<Press> presses;
  ScreenCheck check;  // a check of the screen of its own, beside the model's
  bool blinking_row_18;  // the help window's closing line
  bool scribble;  // the driver overwrites every cell before the presses
  // A record the board writes over the log in place before the presses, for
  // a run with --follow: the model is then a run begun on it.
  std::optional<std::vector<uint8_t>> board;
};

struct Scenario {
  std::string name;
  std::optional<std::vector<uint8_t>> log;  // none: no TIMELOG.BBS
  std::vector<Step> steps;                  // the first: the start screen
  std::function<void(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                     const std::string&)> check_log;
  WORD start_attribute = 0x07;
  std::string error_output{};  // what the program writes on standard error
  std::wstring arguments{};     // after the program's name
};

bool Matches(const Shown& shown, const Model& model, bool blinking_row_18, std::string& why) {
  for (int i = 0; i < console::kCells; ++i) {
    const console::Cell want = model.cells[i], got = shown.cells[i];
    bool same = want == got;
    if (!same && blinking_row_18 && i / kColumns == 17 && want.character == got.character) {
      const auto blink = [](uint8_t a) { return a == 0x1E || a == 0x1F || a == 0x13; };
      same = blink(want.attribute) && blink(got.attribute);
    }
    if (!same) {
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, "cell %d,%d: want %02X/%02X, got %02X/%02X", i % kColumns + 1,
                    i / kColumns + 1, want.character, want.attribute, got.character, got.attribute);
      const std::vector<console::Cell> wanted(model.cells.begin(), model.cells.end());
      why = std::string(buffer) + "\n  want row: " + RowText(wanted, i / kColumns + 1) +
            "\n  got row:  " + RowText(shown.cells, i / kColumns + 1);
      return false;
    }
  }
  if (!model.ended) {
    const bool visible = model.cursor.shape != console::CursorShape::kHidden;
    if (visible != shown.cursor_visible) {
      why = visible ? "the cursor is hidden" : "the cursor shows";
      return false;
    }
    if (visible && (model.cursor.column != shown.column || model.cursor.row != shown.row)) {
      why = "the cursor is at " + std::to_string(shown.column) + "," + std::to_string(shown.row) + ", not " +
            std::to_string(model.cursor.column) + "," + std::to_string(model.cursor.row);
      return false;
    }
  }
  return true;
}

void RunScenario(const fs::path& exe, const fs::path& scratch, const Scenario& s) {
  const fs::path real = scratch / (s.name + "-console"), model_dir = scratch / (s.name + "-model");
  fs::remove_all(real);
  fs::create_directories(real);
  if (s.log) WriteBytes(real / usagelog::kLogFileName, *s.log);
  ResetConsole(s.start_attribute);
  const int failures_before = g_failures;
  DWORD mode_before = 0;
  GetConsoleMode(g_input, &mode_before);

  std::wstring command = L"\"" + exe.wstring() + L"\"" + s.arguments;
  // The program's standard input and output are the console, whatever the
  // driver's own output goes to.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = g_input;
  startup.hStdOutput = g_output;
  // Standard error is a file of its own, read after the run.
  const fs::path error_file = scratch / (s.name + "-stderr");
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE error_output = CreateFileW(error_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  startup.hStdError = error_output;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      real.c_str(), &startup, &process);
  CloseHandle(error_output);
  if (!started) {
    Fail(s.name, "cannot start busyplot.exe: error " + std::to_string(GetLastError()));
    return;
  }
  std::vector<Input> typed;
  std::optional<std::vector<uint8_t>> model_log = s.log;
  Model model;
  bool failed = false;
  for (size_t n = 0; n < s.steps.size() && !failed; ++n) {
    const Step& step = s.steps[n];
    if (step.scribble) {
      DWORD done;
      FillConsoleOutputCharacterW(g_output, L'x', console::kCells, COORD{0, 0}, &done);
      FillConsoleOutputAttribute(g_output, 0x4F, console::kCells, COORD{0, 0}, &done);
    }
    if (step.board) {
      // In place, as most boards write it.
      FILE* f = _wfopen((real / usagelog::kLogFileName).c_str(), L"r+b");
      std::fwrite(step.board->data(), 1, step.board->size(), f);
      std::fclose(f);
      model_log = step.board;
    }
    for (const Press& p : step.presses) {
      DWORD written;
      WriteConsoleInputW(g_input, p.records.data(), static_cast<DWORD>(p.records.size()), &written);
      if (p.model) typed.push_back(*p.model);
    }
    model = RunModel(model_dir, model_log, typed, static_cast<uint8_t>(s.start_attribute));
    // The program ends with the console given back: wait for that first.
    if (model.ended) WaitForSingleObject(process.hProcess, kSettleMs);
    const ULONGLONG deadline = GetTickCount64() + kSettleMs;
    std::string why;
    Shown shown;
    for (;;) {
      shown = ReadScreen();
      if (Matches(shown, model, step.blinking_row_18, why)) break;
      if (GetTickCount64() > deadline) {
        Fail(s.name, "step " + std::to_string(n) + ": " + why);
        failed = true;
        break;
      }
      Sleep(20);
    }
    if (!failed && step.check) step.check(shown, s.name + " step " + std::to_string(n));
  }
  if (WaitForSingleObject(process.hProcess, failed ? 0 : kSettleMs) != WAIT_OBJECT_0) {
    if (!failed) Fail(s.name, "busyplot.exe did not end");
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, INFINITE);
  } else if (!failed) {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    if (!model.ended) Fail(s.name, "busyplot.exe ended where the model waits for a key");
    else if (static_cast<int>(code) != model.exit_code)
      Fail(s.name, "exit code " + std::to_string(code) + ", not " + std::to_string(model.exit_code));
    const std::vector<uint8_t> after = FileBytes(real / usagelog::kLogFileName);
    if (after != model.log) Fail(s.name, "TIMELOG.BBS differs from the model's");
    if (s.check_log) s.check_log(model_log.value_or(std::vector<uint8_t>{}), after, s.name);
    const std::vector<uint8_t> error_bytes = FileBytes(error_file);
    const std::string errors(error_bytes.begin(), error_bytes.end());
    if (errors != s.error_output)
      Fail(s.name, "standard error: \"" + errors + "\", not \"" + s.error_output + "\"");
    // The console is given back: the cursor shows, keys are read by lines.
    CONSOLE_CURSOR_INFO cursor;
    GetConsoleCursorInfo(g_output, &cursor);
    DWORD mode = 0;
    GetConsoleMode(g_input, &mode);
    if (!cursor.bVisible) Fail(s.name, "the cursor is left hidden");
    if (mode != mode_before) Fail(s.name, "the input mode is not given back");
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (g_failures == failures_before) std::printf("ok   %s\n", s.name.c_str());
}

// --- The log and the checks of their own.

using usagelog::TypicalLog;

std::function<void(const Shown&, const std::string&)> RowHas(int row, std::string text) {
  return [row, text](const Shown& shown, const std::string& where) {
    if (RowText(shown.cells, row).find(text) == std::string::npos)
      Fail(where, "row " + std::to_string(row) + " lacks \"" + text + "\": " + RowText(shown.cells, row));
  };
}

auto LogChanged(bool changed) {
  return [changed](const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, const std::string& name) {
    if (after.size() != usagelog::kRecordSize) Fail(name, "the log is not one record long");
    if ((before != after) != changed) Fail(name, changed ? "the log was not saved" : "the log was written");
  };
}

std::vector<Scenario> Scenarios() {
  const auto typical = TypicalLog();
  const Step start{{}, RowHas(25, " F1 Help   F2 Save   F3 Edit   F10 Quit")};
  // Edit mode: the first bar one level up, then out of edit mode.
  const Step edit{{kF3, kUp, kRight, kUp, kUp}, RowHas(25, "ESC")};
  const Step leave{{kEsc}};
  const Step question{{kF10}, RowHas(5, "Graph is changed, SAVE ?")};
  std::vector<Scenario> all;

  all.push_back({"typical run", typical, {start, {{kF10}}}, LogChanged(false)});
  all.push_back({"repaint after a resize", typical,
                 {start, edit, {{Resized()}, nullptr, false, true}, leave, question, {{Char('n')}}},
                 LogChanged(false)});
  all.push_back({"help window", typical, {start, {{kF1}, RowHas(3, "HELP"), true}, {{kEsc}}, {{kF10}}},
                 LogChanged(false)});
  all.push_back({"save window", typical,
                 {start, edit, leave, {{kF2}, RowHas(7, "Now saving TIMELOG.BBS")}, {{Char('x')}}, {{kF10}}},
                 LogChanged(true)});
  // The exit question, answered each way.
  const struct {
    const char* name;
    std::vector<Press> answer;
    bool saves;
  } answers[] = {
      {"exit question Y", {Char('y')}, true},
      {"exit question N", {Char('N')}, false},
      {"exit question Enter", {kEnter}, true},
      {"exit question Esc", {kEsc}, true},
      {"exit question Del then Enter", {kDel, kEnter}, false},
      {"exit question Alt-D then Y", {kAltD, Char('Y')}, true},
      {"exit question left click", {kLeftClick}, true},
      {"exit question right click", {kRightClick}, true},
  };
  for (const auto& a : answers) {
    std::vector<Step> steps = {start, edit, leave, question};
    if (a.saves) {
      steps.push_back({a.answer, RowHas(11, "Press ANY key")});
      steps.push_back({{kEnter}});
    } else {
      steps.push_back({a.answer});
    }
    all.push_back({a.name, typical, steps, LogChanged(a.saves)});
  }
  // Ctrl-C as the console's key record: the console turns it into its
  // Ctrl-C event, which reaches the program through its control handler
  // (the driver itself ignores Ctrl-C, and its children inherit that).
  all.push_back({"Ctrl-C in edit mode", typical, {start, edit, {{kCtrlC}, RowHas(1, "^C")}}, LogChanged(false)});
  // The window, and the cause on standard error once the console is back.
  const std::string not_found = windows::WindowsFileOps().ErrorText(ERROR_FILE_NOT_FOUND);
  all.push_back({"missing log", std::nullopt, {{{}, RowHas(7, "TIMELOG.BBS not found!")}}, nullptr, 0x07,
                 "busyplot: TIMELOG.BBS: " + not_found + "\n"});

  // The normal colours are the ones under the cursor at start: the final
  // clear leaves them.
  Scenario colours{"normal colours", typical, {start, {{kF10}}}, LogChanged(false), 0x1E};
  colours.steps[1].check = [](const Shown& shown, const std::string& where) {
    for (const console::Cell& c : shown.cells) {
      if (c.character != ' ' || c.attribute != 0x1E) {
        Fail(where, "the last clear did not leave the colours found under the cursor");
        return;
      }
    }
  };
  all.push_back(colours);

  // --follow: the board writes the log while the graph, edit mode and the
  // help window show; each screen is the one a run begun on that record
  // shows. The help window's close shows what changed beneath it.
  auto board = [&](int hour, uint16_t minutes) {
    std::vector<uint8_t> log = typical;
    log[9 + 2 * hour] = static_cast<uint8_t>(minutes & 0xFF);
    log[10 + 2 * hour] = static_cast<uint8_t>(minutes >> 8);
    return log;
  };
  Scenario follow{"--follow", typical,
                  {start,
                   {{}, nullptr, false, false, board(6, 420)},
                   {{kF3}, RowHas(25, "ESC")},
                   {{}, nullptr, false, false, board(7, 840)},
                   {{kEsc}},
                   {{kF1}, RowHas(3, "HELP"), true},
                   {{}, nullptr, true, false, board(8, 210)},
                   {{kEsc}},
                   {{kF10}}},
                  LogChanged(false)};
  follow.arguments = L" --follow";
  all.push_back(follow);
  return all;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fputs("usage: console_driver BUSYPLOT_EXE\n", stderr);
    return 2;
  }
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  g_input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                        OPEN_EXISTING, 0, nullptr);
  g_output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                         OPEN_EXISTING, 0, nullptr);
  DWORD mode;
  if (g_input == INVALID_HANDLE_VALUE || g_output == INVALID_HANDLE_VALUE || !GetConsoleMode(g_input, &mode)) {
    std::puts("skipped: no console (run it on a tty, or under wineconsole)");
    return 77;
  }
  // Ctrl-C typed for the program must not end the driver.
  SetConsoleCtrlHandler(nullptr, TRUE);
  const fs::path exe = fs::absolute(argv[1]);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const fs::path scratch = fs::path(temp) / ("busyplot-console-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(scratch);

  for (const Scenario& s : Scenarios()) RunScenario(exe, scratch, s);
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  std::printf("%d failure(s)\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}

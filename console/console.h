// The PC text console the program runs on: 80 x 25 cells of a code page 437
// byte and an attribute byte, a cursor, keys, time, sound and the date.
// Coordinates are 1-based: column 1..80, row 1..25.
#ifndef BUSYPLOT_CONSOLE_CONSOLE_H_
#define BUSYPLOT_CONSOLE_CONSOLE_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace console {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCells = kColumns * kRows;

// The attribute a clear leaves: the console's normal colours. On the terminal
// cells of this attribute are drawn in the terminal's own default colours.
constexpr uint8_t kNormalAttribute = 0x07;

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = kNormalAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using Screen = std::array<Cell, kCells>;

constexpr uint8_t Attribute(int foreground, int background) {
  return static_cast<uint8_t>(background * 16 + foreground);
}

enum class CursorShape : uint8_t { kHidden, kUnderline };

struct Cursor {
  int column = 1;
  int row = 1;
  CursorShape shape = CursorShape::kUnderline;
  // Still where the terminal's cursor stood when the program started, a
  // place the program does not know (column and row are then meaningless).
  bool start_position = false;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

// One unit of input: a whole key (plain or extended), a mouse click, the
// Ctrl-Break of a PC keyboard (Ctrl-C on a terminal), or news that the file
// the console watches may have changed (see SetChangeHandler).
struct Input {
  enum class Kind : uint8_t { kKey, kLeftClick, kRightClick, kBreak, kFileChanged };
  Kind kind = Kind::kKey;
  uint8_t code = 0;       // the character, or the scan code of an extended key
  bool extended = false;  // read as 0 followed by `code`
  friend bool operator==(const Input&, const Input&) = default;

  static Input Key(uint8_t c) { return {Kind::kKey, c, false}; }
  static Input Extended(uint8_t c) { return {Kind::kKey, c, true}; }
  static Input LeftClick() { return {Kind::kLeftClick, 0, false}; }
  static Input RightClick() { return {Kind::kRightClick, 0, false}; }
  static Input Break() { return {Kind::kBreak, 0, false}; }
  static Input FileChanged() { return {Kind::kFileChanged, 0, false}; }
};

struct Date {
  int year = 1990;  // in full, e.g. 1991
  int month = 1;    // 1..12
  int day = 1;      // 1..31
};

// Thrown to end the run at once (exit 1, the I/O failure stop, Ctrl-Break,
// a terminating signal); caught at the top of the run.
struct RunEnded {
  int exit_code;  // a status of console/exit_status.h, or a runtime error number
};

// The console: screen memory and cursor held here, the platform services
// supplied by an implementation (the terminal, or the in-memory one of the
// tests).
class Console {
 public:
  virtual ~Console() = default;

  Cell GetCell(int column, int row) const;
  // Cells outside the screen are ignored.
  void SetCell(int column, int row, Cell cell);
  const Screen& cells() const { return cells_; }

  const Cursor& cursor() const { return cursor_; }
  void SetCursor(const Cursor& cursor) { cursor_ = cursor; }

  // Every cell becomes a blank in the normal colours; the cursor goes to
  // column 1, row 1.
  void ClearScreen();

  // Reads one whole key, plain or extended; mouse clicks are skipped.
  // Ctrl-Break ends the run (see Break).
  Input ReadWholeKey();
  // Reads a whole key or a mouse click; Ctrl-Break ends the run.
  Input ReadInput();
  // True when a key is waiting.
  bool KeyPressed();

  // What the run does when the file the console's waits watch besides the
  // keyboard has changed (the log it follows). It runs at a key read or a
  // key test, never inside a wait, before the screen is presented; the
  // change is noted while a wait or a file operation goes on and taken at
  // the next read or test.
  void SetChangeHandler(std::function<void()> handler) { change_handler_ = std::move(handler); }
  // The same test without presenting the screen first, for a test that is
  // followed at once by more drawing and a flush either way (a read, or a
  // wait): what it would present is replaced before anyone could see it.
  bool KeyPressedBeforeDrawing();

  // Ends the run as Ctrl-Break does when one was pressed and no key read
  // has taken it yet; other keys stay waiting. For a wait that reads no key
  // (a save waiting for another copy) and must still end on Ctrl-Break.
  void EndOnBreak();

  // Writes a line at the console cursor, as standard output does on the PC:
  // into the cells from the cursor on, then the cursor to the next line.
  void WriteLine(const std::string& text);

  // Output is presented before every wait for input or time, and before
  // every file operation; the terminal writes its changed cells here.
  virtual void Flush() {}

  virtual void Wait(int milliseconds) = 0;
  virtual void Tone(int hertz, int milliseconds) = 0;
  virtual void Bell() = 0;
  virtual Date Today() = 0;
  // Mouse clicks are reported only while enabled (the yes/no field).
  virtual void EnableMouse(bool on) = 0;

 protected:
  // Blocks until input arrives.
  virtual Input NextInput() = 0;
  virtual bool InputWaiting() = 0;
  // True when a key has already come and waits to be read: a key read then
  // presents nothing, since that key's step follows at once and draws over
  // it (a paste of a thousand letters draws once, after the last).
  virtual bool KeyAlreadyWaiting() const { return false; }
  // True when a Ctrl-Break has come that no read has taken; then the run
  // is ending. A console of cells alone has no keys.
  virtual bool BreakPressed() { return false; }
  virtual void DiscardInput() = 0;
  // Called after the cells of a WriteLine are in place and the cursor has
  // moved on, with the text and the cursor as it was before the line.
  virtual void EmitLine(const std::string& text, const Cursor& line_start) {
    (void)text, (void)line_start;
  }
  // Called by ClearScreen after the cells are cleared.
  virtual void OnClear() {}

  // Ctrl-Break: keys waiting are discarded, "^C" and a line end are written
  // at the cursor, and the run ends with exit code 255.
  [[noreturn]] void Break();

  // The watched file may have changed: an implementation's wait that comes
  // across it says so here (a blocking NextInput may return
  // Input::FileChanged() instead).
  void NoteChange() { change_noted_ = true; }

  Screen cells_{};
  Cursor cursor_{};
  // What a clear leaves: kNormalAttribute, unless the console knows the
  // colours it was started in (the Windows console).
  uint8_t normal_attribute_ = kNormalAttribute;

 private:
  // Runs the change handler once for the changes noted since it last ran.
  void TakeChange();

  std::function<void()> change_handler_;
  bool change_noted_ = false;
};

}  // namespace console

#endif  // BUSYPLOT_CONSOLE_CONSOLE_H_

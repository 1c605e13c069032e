// The in-memory console of the tests: scripted keys that arrive at virtual
// times, a virtual clock that waits advance, and a record of every tone,
// bell, wait and line of standard output. Nothing here sleeps.
#ifndef BUSYPLOT_TESTING_MEMORY_CONSOLE_H_
#define BUSYPLOT_TESTING_MEMORY_CONSOLE_H_

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console.h"

namespace console {

// Thrown when the program reads or waits for a key after the script has run
// out, so that a test of an unfinished run fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the key script has run out") {}
};

class MemoryConsole : public Console {
 public:
  struct Event {
    enum class Kind { kWait, kTone, kBell, kLine, kMouse } kind;
    long at_ms;  // virtual time at which it happened
    int a = 0;   // ms for a wait; Hz for a tone; 1/0 for mouse on/off
    int b = 0;   // ms for a tone
    std::string text;
  };

  MemoryConsole();

  // Keys pressed at a virtual time (milliseconds since start); a key whose
  // time has passed is waiting. Keys without a time arrive when read. A
  // Ctrl-Break pressed at a time discards the keys waiting before it, as
  // the PC's keyboard buffer is emptied.
  void PressAt(long at_ms, Input input);
  void Press(Input input) { PressAt(-1, input); }
  void PressKeys(const std::string& plain);  // each character a plain key
  // The watched file changes at a virtual time (-1: at the next key read or
  // key test): `change` runs then (the board writing the file), at the wait,
  // read or test that reaches that time, and the console reports it as a
  // platform's watch does.
  void ChangeAt(long at_ms, std::function<void()> change);
  void SetToday(Date date) { today_ = date; }
  // What the screen showed before the program.
  void SetScreen(const Screen& screen) { cells_ = screen; }

  long now_ms() const { return now_ms_; }
  const std::vector<Event>& events() const { return events_; }
  std::vector<Event> EventsOf(Event::Kind kind) const;
  size_t keys_left() const { return keys_.size(); }
  bool mouse_enabled() const { return mouse_enabled_; }

  // Rows of the screen as UTF-8 text, one line each.
  std::string Dump() const;
  std::string DumpRow(int row) const;
  // Rows of one hexadecimal digit per cell: the foreground or background.
  std::string DumpForeground() const;
  std::string DumpBackground() const;
  // The characters of columns [first, last] of a row, code page 437 bytes.
  std::string TextAt(int column, int row, int length) const;

  void Wait(int milliseconds) override;
  void Tone(int hertz, int milliseconds) override;
  void Bell() override;
  Date Today() override { return today_; }
  void EnableMouse(bool on) override;

 protected:
  Input NextInput() override;
  bool InputWaiting() override;
  bool BreakPressed() override;
  void DiscardInput() override;
  void EmitLine(const std::string& text, const Cursor& line_start) override;

 private:
  struct Scripted {
    long at_ms;
    Input input;
    std::function<void()> change;  // for an input of kind kFileChanged
  };
  bool IsChange(const Scripted& s) const { return s.input.kind == Input::Kind::kFileChanged; }
  // Makes the changes due by now, at the front of the script; true when
  // there were any.
  bool MakeDueChanges();
  // Drops the keys before the last Ctrl-Break pressed by `at_ms`.
  void TakeBreakPressedBy(long at_ms);
  std::deque<Scripted> keys_;
  std::vector<Event> events_;
  long now_ms_ = 0;
  Date today_{1990, 10, 15};
  bool mouse_enabled_ = false;
};

}  // namespace console

#endif  // BUSYPLOT_TESTING_MEMORY_CONSOLE_H_

// The in-memory console: scripted keys, a virtual clock, recorded sounds.
#include "testing/memory_console.h"

#include <algorithm>

#include "console/cp437.h"

namespace console {

MemoryConsole::MemoryConsole() { cells_.fill(Cell{' ', kNormalAttribute}); }

void MemoryConsole::PressAt(long at_ms, Input input) { keys_.push_back({at_ms, input, {}}); }

void MemoryConsole::ChangeAt(long at_ms, std::function<void()> change) {
  keys_.push_back({at_ms, Input::FileChanged(), std::move(change)});
}

bool MemoryConsole::MakeDueChanges() {
  bool made = false;
  while (!keys_.empty() && IsChange(keys_.front()) && keys_.front().at_ms <= now_ms_) {
    const std::function<void()> change = keys_.front().change;
    keys_.pop_front();
    if (change) change();
    NoteChange();
    made = true;
  }
  return made;
}

void MemoryConsole::PressKeys(const std::string& plain) {
  for (char c : plain) Press(Input::Key(static_cast<uint8_t>(c)));
}

std::vector<MemoryConsole::Event> MemoryConsole::EventsOf(Event::Kind kind) const {
  std::vector<Event> out;
  for (const Event& e : events_)
    if (e.kind == kind) out.push_back(e);
  return out;
}

std::string MemoryConsole::DumpRow(int row) const {
  std::string out;
  for (int c = 1; c <= kColumns; ++c) out += Cp437ToUtf8(GetCell(c, row).character);
  return out;
}

std::string MemoryConsole::Dump() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) out += DumpRow(r) + "\n";
  return out;
}

namespace {
char Hex(int v) { return "0123456789ABCDEF"[v & 15]; }
}  // namespace

std::string MemoryConsole::DumpForeground() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) out += Hex(GetCell(c, r).attribute);
    out += "\n";
  }
  return out;
}

std::string MemoryConsole::DumpBackground() const {
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) out += Hex(GetCell(c, r).attribute >> 4);
    out += "\n";
  }
  return out;
}

std::string MemoryConsole::TextAt(int column, int row, int length) const {
  std::string out;
  for (int i = 0; i < length; ++i)
    out += static_cast<char>(GetCell(column + i, row).character);
  return out;
}

void MemoryConsole::Wait(int milliseconds) {
  events_.push_back({Event::Kind::kWait, now_ms_, milliseconds, 0, {}});
  now_ms_ += milliseconds;
  // The file changes while the program waits, as a board writes it at any
  // moment; the change is noted, and taken at the next key read or test.
  MakeDueChanges();
}

void MemoryConsole::Tone(int hertz, int milliseconds) {
  events_.push_back({Event::Kind::kTone, now_ms_, hertz, milliseconds, {}});
  now_ms_ += milliseconds;
}

void MemoryConsole::Bell() { events_.push_back({Event::Kind::kBell, now_ms_, 0, 0, {}}); }

void MemoryConsole::EnableMouse(bool on) {
  mouse_enabled_ = on;
  events_.push_back({Event::Kind::kMouse, now_ms_, on ? 1 : 0, 0, {}});
}

void MemoryConsole::TakeBreakPressedBy(long at_ms) {
  for (size_t i = keys_.size(); i-- > 0;) {
    const Scripted& k = keys_[i];
    if (k.input.kind == Input::Kind::kBreak && k.at_ms >= 0 && k.at_ms <= at_ms) {
      // Only keys: the file's changes are no part of the keyboard buffer.
      const auto end = keys_.begin() + static_cast<long>(i);
      keys_.erase(std::remove_if(keys_.begin(), end, [this](const Scripted& s) { return !IsChange(s); }), end);
      return;
    }
  }
}

Input MemoryConsole::NextInput() {
  if (keys_.empty()) throw ScriptExhausted();
  TakeBreakPressedBy(std::max(now_ms_, keys_.front().at_ms));
  Scripted next = keys_.front();
  keys_.pop_front();
  // A blocking read lasts until the key is pressed.
  if (next.at_ms > now_ms_) now_ms_ = next.at_ms;
  if (IsChange(next) && next.change) next.change();
  return next.input;
}

bool MemoryConsole::InputWaiting() {
  // No key will ever come: a loop that waits for one (the help window's
  // blinking) would run for ever.
  // A change made just now is taken at the next test, before the script's
  // end is.
  if (MakeDueChanges() && keys_.empty()) return false;
  if (keys_.empty()) throw ScriptExhausted();
  TakeBreakPressedBy(now_ms_);
  return !IsChange(keys_.front()) && keys_.front().at_ms <= now_ms_;
}

bool MemoryConsole::BreakPressed() {
  TakeBreakPressedBy(now_ms_);
  return !keys_.empty() && keys_.front().input.kind == Input::Kind::kBreak && keys_.front().at_ms <= now_ms_;
}

void MemoryConsole::DiscardInput() {
  while (!keys_.empty() && !IsChange(keys_.front()) && keys_.front().at_ms <= now_ms_) keys_.pop_front();
}

void MemoryConsole::EmitLine(const std::string& text, const Cursor&) {
  events_.push_back({Event::Kind::kLine, now_ms_, 0, 0, text});
}

}  // namespace console

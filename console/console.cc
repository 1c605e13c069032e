// Screen memory, cursor and the key-reading rules shared by every console.
#include "console/console.h"

#include "console/exit_status.h"

namespace console {

Cell Console::GetCell(int column, int row) const {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return Cell{};
  // Cells lie row by row: column 1, row 2 is index 80, and column 80, row 25 is 24 * 80 + 79 =
  // 1999, the last.
  return cells_[(row - 1) * kColumns + (column - 1)];
}

void Console::SetCell(int column, int row, Cell cell) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  cells_[(row - 1) * kColumns + (column - 1)] = cell;
}

void Console::ClearScreen() {
  cells_.fill(Cell{' ', normal_attribute_});
  // The shape survives a clear; start_position becomes false, so column and row count from here
  // on.
  cursor_ = Cursor{1, 1, cursor_.shape, false};
  OnClear();
}

Input Console::ReadInput() {
  for (;;) {
    // Runs before the flush so that whatever the handler draws is presented before NextInput
    // blocks; a kFileChanged input loops back here for the same reason.
    TakeChange();
    if (!KeyAlreadyWaiting()) Flush();
    const Input in = NextInput();
    if (in.kind == Input::Kind::kFileChanged) {
      NoteChange();
      continue;
    }
    if (in.kind == Input::Kind::kBreak) Break();
    return in;
  }
}

Input Console::ReadWholeKey() {
  for (;;) {
    const Input in = ReadInput();
    if (in.kind == Input::Kind::kKey) return in;
  }
}

bool Console::KeyPressed() {
  TakeChange();
  Flush();
  return KeyPressedBeforeDrawing();
}

void Console::EndOnBreak() {
  if (BreakPressed()) Break();
}

bool Console::KeyPressedBeforeDrawing() { return InputWaiting(); }

void Console::TakeChange() {
  if (!change_noted_) return;
  // Cleared before the call, so a change noted while the handler runs is kept for the next read or
  // test.
  change_noted_ = false;
  if (change_handler_) change_handler_();
}

void Console::WriteLine(const std::string& text) {
  const Cursor line_start = cursor_;
  if (cursor_.start_position) {
    EmitLine(text, line_start);
    return;
  }
  int column = cursor_.column;
  for (char c : text) {
    // Text past column 80 is cut from the cells, not wrapped; EmitLine still gets all of it.
    if (column > kColumns) break;
    Cell cell = GetCell(column, cursor_.row);
    cell.character = static_cast<uint8_t>(c);
    SetCell(column, cursor_.row, cell);
    ++column;
  }
  cursor_.column = 1;
  // Nothing scrolls: on row 25 the cursor stays, and the next line overwrites that row.
  if (cursor_.row < kRows) ++cursor_.row;
  EmitLine(text, line_start);
}

void Console::Break() {
  DiscardInput();
  WriteLine("^C");
  Flush();
  throw RunEnded{kExitBreak};
}

}  // namespace console

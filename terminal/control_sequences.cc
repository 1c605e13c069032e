// The bytes of the control sequences the frame writer sends, and the choice
// of the shortest cursor move.
#include "terminal/control_sequences.h"

#include <string>

namespace terminal {
namespace {

// A with a shorter B, the first when they are as long.
const std::string& Shorter(const std::string& a, const std::string& b) {
  return b.size() < a.size() ? b : a;
}

std::string CursorPosition(int row, int column) {
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// To `row` from `from_row` by LF, CUD, CUU or VPA; empty when it is the row.
std::string VerticalMove(int from_row, int row, bool cha_vpa) {
  std::string vertical;
  const int down = row - from_row;
  // LF never scrolls here: the target row is on the terminal.
  if (down > 0) vertical = Shorter(std::string(down, '\n'), Csi(down, 'B'));
  if (down < 0) vertical = Csi(-down, 'A');
  if (down != 0 && cha_vpa) vertical = Shorter(vertical, Csi(row, 'd'));  // VPA
  return vertical;
}

// To `column` from the line's start (CR and CUF, or CHA), or from
// `from_column` when it is known (CUF, BS, CUB).
std::string HorizontalMove(std::optional<int> from_column, int column, bool cha_vpa) {
  std::string horizontal = "\r";
  if (column > 1) horizontal += Csi(column - 1, 'C');
  if (cha_vpa) horizontal = Shorter(horizontal, Csi(column, 'G'));  // CHA
  if (!from_column) return horizontal;
  const int right = column - *from_column;
  std::string relative;
  if (right > 0) relative = Csi(right, 'C');
  if (right < 0) relative = Shorter(std::string(-right, '\b'), Csi(-right, 'D'));
  return Shorter(relative, horizontal);
}

}  // namespace

std::string Csi(int n, char final) {
  return n == 1 ? std::string("\x1b[") + final : "\x1b[" + std::to_string(n) + final;
}

std::string CursorMove(std::optional<int> from_row, std::optional<int> from_column, int row,
                       int column, bool cha_vpa) {
  std::string absolute = CursorPosition(row, column);
  if (!from_row) return absolute;
  const std::string relative =
      VerticalMove(*from_row, row, cha_vpa) + HorizontalMove(from_column, column, cha_vpa);
  return relative.size() < absolute.size() ? relative : absolute;
}

}  // namespace terminal

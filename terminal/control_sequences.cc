// The bytes of the control sequences the frame writer sends, and the choice
// of the shortest cursor move.
#include "terminal/control_sequences.h"

#include <string>

namespace terminal {
namespace {

size_t Digits(int n) {
  size_t digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

size_t CsiLength(int n) { return n == 1 ? 3 : 3 + Digits(n); }

// Part of a move: `count` times a byte (LF, BS, CR), or CSI count and a
// final byte; nothing when count is 0.
struct Piece {
  bool csi = false;
  char byte = 0;
  int count = 0;

  size_t Length() const { return count == 0 ? 0 : csi ? CsiLength(count) : count; }
  void AppendTo(std::string& out) const {
    if (count == 0) return;
    if (csi)
      out += Csi(count, byte);
    else
      out.append(static_cast<size_t>(count), byte);
  }
};

Piece Bytes(char byte, int count) { return Piece{false, byte, count}; }
Piece CsiPiece(int count, char final) { return Piece{true, final, count}; }

// A move weighed before any byte of it is made: the writer asks for the
// length of many moves and sends few of them.
struct Plan {
  bool absolute = false;
  int row = 0, column = 0;  // of the absolute move, CUP
  Piece vertical, carriage, horizontal;

  size_t Length() const {
    if (absolute)
      return column == 1 ? (row == 1 ? 3 : 3 + Digits(row)) : 4 + Digits(row) + Digits(column);
    return vertical.Length() + carriage.Length() + horizontal.Length();
  }
};

// To `row` from `from_row` by LF, CUD, CUU or VPA; nothing when it is the
// row. The first of two as long is kept.
Piece VerticalMove(int from_row, int row, bool cha_vpa) {
  Piece vertical;
  const int down = row - from_row;
  // LF never scrolls here: the target row is on the terminal.
  if (down > 0) {
    vertical = Bytes('\n', down);
    if (CsiLength(down) < vertical.Length()) vertical = CsiPiece(down, 'B');
  }
  if (down < 0) vertical = CsiPiece(-down, 'A');
  if (down != 0 && cha_vpa && CsiLength(row) < vertical.Length())
    vertical = CsiPiece(row, 'd');  // VPA
  return vertical;
}

// To `column` from the line's start (CR and CUF, or CHA), or from
// `from_column` when it is known (CUF, BS, CUB).
void HorizontalMove(Plan& plan, std::optional<int> from_column, int column, bool cha_vpa) {
  plan.carriage = Bytes('\r', 1);
  plan.horizontal = column > 1 ? CsiPiece(column - 1, 'C') : Piece{};
  if (cha_vpa && CsiLength(column) < 1 + plan.horizontal.Length()) {
    plan.carriage = Piece{};
    plan.horizontal = CsiPiece(column, 'G');  // CHA
  }
  if (!from_column) return;
  const int right = column - *from_column;
  Piece relative;
  if (right > 0) relative = CsiPiece(right, 'C');
  if (right < 0) {
    relative = Bytes('\b', -right);
    if (CsiLength(-right) < relative.Length()) relative = CsiPiece(-right, 'D');
  }
  if (plan.carriage.Length() + plan.horizontal.Length() < relative.Length()) return;
  plan.carriage = Piece{};
  plan.horizontal = relative;
}

Plan PlanMove(std::optional<int> from_row, std::optional<int> from_column, int row, int column,
              bool cha_vpa) {
  Plan absolute;
  absolute.absolute = true;
  absolute.row = row;
  absolute.column = column;
  if (!from_row) return absolute;
  Plan relative;
  relative.vertical = VerticalMove(*from_row, row, cha_vpa);
  HorizontalMove(relative, from_column, column, cha_vpa);
  return relative.Length() < absolute.Length() ? relative : absolute;
}

}  // namespace

std::string Csi(int n, char final) {
  return n == 1 ? std::string("\x1b[") + final : "\x1b[" + std::to_string(n) + final;
}

size_t CursorMoveLength(std::optional<int> from_row, std::optional<int> from_column, int row,
                        int column, bool cha_vpa) {
  return PlanMove(from_row, from_column, row, column, cha_vpa).Length();
}

std::string CursorMove(std::optional<int> from_row, std::optional<int> from_column, int row,
                       int column, bool cha_vpa) {
  const Plan plan = PlanMove(from_row, from_column, row, column, cha_vpa);
  if (!plan.absolute) {
    std::string out;
    plan.vertical.AppendTo(out);
    plan.carriage.AppendTo(out);
    plan.horizontal.AppendTo(out);
    return out;
  }
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace terminal

// The control sequences the frame writer sends besides colours (pen.h):
// cursor moves, erases, repeats and the cursor's look. The writer plans with
// their lengths and knows none of their bytes.
#ifndef BUSYPLOT_TERMINAL_CONTROL_SEQUENCES_H_
#define BUSYPLOT_TERMINAL_CONTROL_SEQUENCES_H_

#include <cstddef>
#include <optional>
#include <string>

namespace terminal {

// CSI n and a final byte, with n left out when it is 1.
std::string Csi(int n, char final);

// The shortest bytes that move the cursor from (`from_row`, `from_column`),
// either unknown, to (`row`, `column`); ties go to the absolute move, which
// is right whatever happened before. Without `cha_vpa` (terminals as old as
// ANSI.SYS) only CUP and the relative moves.
std::string CursorMove(std::optional<int> from_row, std::optional<int> from_column, int row,
                       int column, bool cha_vpa);
// The length of that move, found without making it.
size_t CursorMoveLength(std::optional<int> from_row, std::optional<int> from_column, int row,
                        int column, bool cha_vpa);

// REP: the glyph just written `times` times more.
inline std::string RepeatGlyph(int times) { return Csi(times, 'b'); }
// ECH: `count` cells from the cursor erased, the cursor left where it is.
inline std::string EraseCharacters(int count) { return Csi(count, 'X'); }
// CUF: the cursor `count` columns right.
inline std::string CursorForward(int count) { return Csi(count, 'C'); }

// EL: the rest of the line erased.
inline constexpr char kEraseLine[] = "\x1b[K";
// The cursor home and the whole screen erased (ED 2).
inline constexpr char kClearScreen[] = "\x1b[H\x1b[2J";
// SGR 0: the terminal's default colours and nothing else.
inline constexpr char kDefaultPen[] = "\x1b[m";
// DECRC: back to the place (and colours) DECSC saved at start.
inline constexpr char kRestoreCursor[] = "\x1b" "8";
// DECSCUSR 3: a blinking underline.
inline constexpr char kUnderlineCursor[] = "\x1b[3 q";
inline constexpr char kShowCursor[] = "\x1b[?25h";
inline constexpr char kHideCursor[] = "\x1b[?25l";

}  // namespace terminal

#endif  // BUSYPLOT_TERMINAL_CONTROL_SEQUENCES_H_

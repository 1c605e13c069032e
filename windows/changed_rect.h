// What a flush of the Windows console writes: the one rectangle of the PC
// screen around every cell that differs from what the console shows. A pure
// function over two screens, so that it builds and is tested everywhere.
// Columns and rows here are 0-based, as the console API counts them.
#ifndef BUSYPLOT_WINDOWS_CHANGED_RECT_H_
#define BUSYPLOT_WINDOWS_CHANGED_RECT_H_

#include <optional>

#include "console/console.h"

namespace windows {

// A rectangle of cells, its edges included.
struct CellRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  friend bool operator==(const CellRect&, const CellRect&) = default;
};

// The smallest rectangle holding every cell where `wanted` differs from
// `shown` (character or attribute), or the whole screen when `shown` is not
// to be trusted; nothing when both are the same.
std::optional<CellRect> ChangedRect(const console::Screen& wanted, const console::Screen& shown,
                                    bool shown_untrusted);

}  // namespace windows

#endif  // BUSYPLOT_WINDOWS_CHANGED_RECT_H_

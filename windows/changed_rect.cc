#include "windows/changed_rect.h"

#include <algorithm>

namespace windows {

using console::kCells;
using console::kColumns;
using console::kRows;

std::optional<CellRect> ChangedRect(const console::Screen& wanted, const console::Screen& shown,
                                    bool shown_untrusted) {
  if (shown_untrusted) return CellRect{0, 0, kColumns - 1, kRows - 1};
  int left = kColumns, right = -1, top = kRows, bottom = -1;
  for (int i = 0; i < kCells; ++i) {
    if (wanted[i] == shown[i]) continue;
    const int x = i % kColumns, y = i / kColumns;
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  if (right < 0) return std::nullopt;
  return CellRect{left, top, right, bottom};
}

}  // namespace windows

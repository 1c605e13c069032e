// The rectangle a flush writes, from screens that differ in a few cells.
#include "windows/changed_rect.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace windows {
namespace {

using console::Cell;
using console::kColumns;
using console::Screen;

// Both sides of a comparison go through this text form, so a failed check prints the edges; an
// empty optional gives "nothing", which no rectangle's text equals.
std::string Describe(const std::optional<CellRect>& r) {
  if (!r) return "nothing";
  return "columns " + std::to_string(r->left) + ".." + std::to_string(r->right) + ", rows " +
         std::to_string(r->top) + ".." + std::to_string(r->bottom);
}

struct ChangeCase {
  const char* name;
  std::vector<std::pair<int, int>> changed;  // 0-based column and row
  // True changes each listed cell's attribute and leaves its character alone; false does the
  // reverse.
  bool attribute_only;
  std::optional<CellRect> expected;
};

TEST(ChangedRectTest, BoundsEveryChangedCell) {
  const ChangeCase cases[] = {
      {"no change", {}, false, std::nullopt},
      {"one cell", {{40, 12}}, false, CellRect{40, 12, 40, 12}},
      {"only the colour", {{3, 7}}, true, CellRect{3, 7, 3, 7}},
      {"first and last cell", {{0, 0}, {79, 24}}, false, CellRect{0, 0, 79, 24}},
      // The leftmost change is on a later row than the first change.
      {"left edge from a later row", {{50, 2}, {10, 5}}, false, CellRect{10, 2, 50, 5}},
      {"right edge from an earlier row", {{70, 1}, {5, 3}, {20, 9}}, false, CellRect{5, 1, 70, 9}},
      {"one row", {{9, 24}, {60, 24}}, false, CellRect{9, 24, 60, 24}},
      {"one column", {{79, 0}, {79, 24}}, false, CellRect{79, 0, 79, 24}},
  };
  for (const ChangeCase& c : cases) {
    Screen shown{};
    // Starting from a copy, the screens differ only at the listed cells; an empty list leaves them
    // equal.
    Screen wanted = shown;
    for (const auto& [x, y] : c.changed) {
      // Cells lie row by row: with 80 columns, {3, 7} is index 7 * 80 + 3 = 563.
      Cell& cell = wanted[static_cast<size_t>(y * kColumns + x)];
      if (c.attribute_only)
        cell.attribute = 0x1E;
      else
        cell.character = 'X';
    }
    EXPECT_EQ(Describe(ChangedRect(wanted, shown, false)), Describe(c.expected)) << c.name;
  }
}

// The same screen is passed twice, so no cell differs and the rectangle can come only from the
// true flag.
TEST(ChangedRectTest, AnUntrustedScreenIsWrittenWhole) {
  const Screen same{};
  EXPECT_EQ(Describe(ChangedRect(same, same, true)), Describe(CellRect{0, 0, 79, 24}));
  const std::optional<CellRect> whole = ChangedRect(same, same, true);
  // Stops the test here on an empty result, before it is dereferenced below.
  ASSERT_TRUE(whole);
  // Edges are inclusive: columns 0..79 make 79 - 0 + 1 = 80.
  EXPECT_EQ(whole->Width(), 80);
  EXPECT_EQ(whole->Height(), 25);
}

}  // namespace
}  // namespace windows

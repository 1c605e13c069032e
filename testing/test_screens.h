// Screens for the tests of the writer and the print renderers: a blank one,
// text put on it cell by cell, the hidden cursor.
#ifndef BUSYPLOT_TESTING_TEST_SCREENS_H_
#define BUSYPLOT_TESTING_TEST_SCREENS_H_

#include <cstdint>
#include <string>

#include "console/console.h"

namespace console {

// All blanks in the normal colours.
inline Screen BlankScreen() {
  Screen s;
  s.fill(Cell{' ', kNormalAttribute});
  return s;
}

// `text`'s bytes as cells in `attribute` from `column`, `row` on (1-based).
inline void Put(Screen& s, int column, int row, const std::string& text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i)
    s[(row - 1) * kColumns + column - 1 + i] = Cell{static_cast<uint8_t>(text[i]), attribute};
}

// The cursor of a screen that shows none.
inline const Cursor kHidden{1, 1, CursorShape::kHidden, false};

}  // namespace console

#endif  // BUSYPLOT_TESTING_TEST_SCREENS_H_

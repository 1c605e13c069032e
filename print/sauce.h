// The SAUCE record that ends an ANSI bulletin: what ANSI viewers and board
// software read to know a picture's title, size and font.
#ifndef BUSYPLOT_PRINT_SAUCE_H_
#define BUSYPLOT_PRINT_SAUCE_H_

#include <string>

#include "console/console.h"

namespace print {

constexpr size_t kSauceSize = 128;

// `bulletin` (an 80 x 25 ANSI picture) followed by the end-of-file byte
// 0x1A and its 128-byte SAUCE record, dated `date`.
std::string WithSauce(const std::string& bulletin, const console::Date& date);

}  // namespace print

#endif  // BUSYPLOT_PRINT_SAUCE_H_

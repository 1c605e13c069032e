// The forms --print writes the graph in, and the names the option takes:
// the one list of them, which the command line, its help and the tests read.
#ifndef BUSYPLOT_PRINT_FORMATS_H_
#define BUSYPLOT_PRINT_FORMATS_H_

#include <cstdint>

namespace print {

enum class Format : uint8_t { kText, kAnsi, kAns, kJson, kHtml, kSvg };

struct FormatName {
  const char* name;
  Format format;
};

// By the name --print takes, in the order the help lists them.
inline constexpr FormatName kFormats[] = {
    {"text", Format::kText}, {"ansi", Format::kAnsi}, {"ans", Format::kAns},
    {"json", Format::kJson}, {"html", Format::kHtml}, {"svg", Format::kSvg},
};

}  // namespace print

#endif  // BUSYPLOT_PRINT_FORMATS_H_

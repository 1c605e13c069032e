// A graph's screen and data in any of the --print formats: the one place
// that knows every format.
#ifndef BUSYPLOT_PRINT_PRINT_H_
#define BUSYPLOT_PRINT_PRINT_H_

#include <string>

#include "console/console.h"
#include "print/formats.h"
#include "terminal/charset.h"
#include "usagelog/log_data.h"

namespace print {

// `screen` (the run's screen after start-up) and `data` (its log as read
// and computed on `today`) in `format`; the text and ANSI forms in
// `charset`.
std::string FormatGraph(Format format, const console::Screen& screen, const usagelog::LogData& data,
                        const console::Date& today, terminal::Charset charset);

}  // namespace print

#endif  // BUSYPLOT_PRINT_PRINT_H_

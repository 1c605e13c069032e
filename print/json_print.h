// The log's data as JSON: the record as read from the file, and what
// start-up computed from it.
#ifndef BUSYPLOT_PRINT_JSON_PRINT_H_
#define BUSYPLOT_PRINT_JSON_PRINT_H_

#include <string>

#include "console/console.h"
#include "usagelog/log_data.h"

namespace print {

// The JSON form of the log's data after start-up on `today` (the
// percentages are the bars' levels on the scale).
std::string GraphJson(const usagelog::LogData& data, const console::Date& today);

// `utf8` as a JSON string, quotes included.
std::string JsonString(const std::string& utf8);

}  // namespace print

#endif  // BUSYPLOT_PRINT_JSON_PRINT_H_

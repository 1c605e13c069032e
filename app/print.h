// The start-up graph written out instead of shown: the screen the run would
// show after start-up, drawn into cells with no terminal, as text, ANSI or
// a bulletin, or the record and what the run computes from it as JSON.
#ifndef BUSYPLOT_APP_PRINT_H_
#define BUSYPLOT_APP_PRINT_H_

#include <string>

#include "app/options.h"
#include "console/console.h"
#include "terminal/charset.h"
#include "usagelog/file_ops.h"
#include "usagelog/log_data.h"
#include "usagelog/usage_log.h"

namespace app {

struct PrintResult {
  int exit_code = 0;
  std::string output;  // for standard output, when the exit code is 0
  std::string error;   // one line for standard error, otherwise
};

// Reads TIMELOG.BBS in the current directory (for reading only: no write
// access needed, nothing written) and prints its graph as of `today`, the
// text and ANSI forms in `charset`.
// Failures give the exit codes of the run: 1 when it cannot be opened, 100
// when it is short, the error number of a failed read or close.
PrintResult PrintGraph(GraphFormat format, terminal::Charset charset, const console::Date& today,
                       usagelog::FileOps& files);

// The JSON form of the log's data after start-up on `today`: the record as
// read from the file, and what start-up computed from it (the percentages
// are the bars' levels on the scale).
std::string GraphJson(const usagelog::LogData& data, const console::Date& today);

// `text` as a JSON string, quotes included.
std::string JsonString(const std::string& utf8);

}  // namespace app

#endif  // BUSYPLOT_APP_PRINT_H_

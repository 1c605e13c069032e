// The start-up graph written out instead of shown: the run's own start-up on
// a console that holds only cells, then printed in a format of print/.
#ifndef BUSYPLOT_APP_PRINT_GRAPH_H_
#define BUSYPLOT_APP_PRINT_GRAPH_H_

#include <string>

#include "console/console.h"
#include "print/formats.h"
#include "terminal/charset.h"
#include "usagelog/file_ops.h"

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
PrintResult PrintGraph(print::Format format, terminal::Charset charset, const console::Date& today,
                       usagelog::FileOps& files);

}  // namespace app

#endif  // BUSYPLOT_APP_PRINT_GRAPH_H_

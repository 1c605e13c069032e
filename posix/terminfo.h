// What the terminal named by TERM can do beyond the safe bytes, from its
// terminfo entry.
#ifndef BUSYPLOT_POSIX_TERMINFO_H_
#define BUSYPLOT_POSIX_TERMINFO_H_

#include "terminal/frame_writer.h"

namespace posix {

// The capabilities of `term` (background-colour erase; ECH and REP in the
// forms the writer sends); none when `term` is null or has no entry.
// `fd` is the terminal's descriptor.
terminal::Capabilities TerminfoCapabilities(const char* term, int fd);

}  // namespace posix

#endif  // BUSYPLOT_POSIX_TERMINFO_H_

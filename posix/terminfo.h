// What the terminal named by TERM can do beyond the safe bytes, from its
// compiled terminfo entry, read as the terminfo library would find it.
#ifndef BUSYPLOT_POSIX_TERMINFO_H_
#define BUSYPLOT_POSIX_TERMINFO_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/frame_writer.h"

namespace posix {

// The capabilities of `term` (background-colour erase; ECH and REP in the
// forms the writer sends); none when `term` is null, not a plain name, or
// has no readable entry.
terminal::Capabilities TerminfoCapabilities(const char* term);

// The directories searched for an entry, in the terminfo library's order:
// $TERMINFO, ~/.terminfo, each of $TERMINFO_DIRS (an empty one is the
// system's), then the system's. The variables are not used by a program
// running with another user's or group's rights.
std::vector<std::string> TerminfoDirectories();

// The capabilities in a compiled entry (term(5): the legacy format or the
// one with 32-bit numbers); nothing when the bytes are not one.
std::optional<terminal::Capabilities> ParseTerminfo(std::string_view entry);

}  // namespace posix

#endif  // BUSYPLOT_POSIX_TERMINFO_H_

// The command line read by getopt_long, with the usage-error messages made
// here rather than printed by getopt. Which options exist is the caller's.
#ifndef BUSYPLOT_APP_ARGUMENT_READER_H_
#define BUSYPLOT_APP_ARGUMENT_READER_H_

#include <getopt.h>

#include <optional>
#include <string>
#include <vector>

namespace app {

// One option as it was read: its id (a short option's letter, or a long
// option's `val`) and the value given with it, if any.
struct ReadOption {
  int id = 0;
  std::optional<std::string> value;
};

struct ReadArguments {
  std::vector<ReadOption> options;  // in the order given
  std::string error;                // the first refusal; empty when none
};

// Reads the arguments after the program's name. `short_options` is in
// getopt's form ("hC:"); `long_options` ends with an all-zero entry. Long
// options may be shortened to any unique beginning. Reading stops at the
// first refusal: an unknown option, an ambiguous abbreviation, a value
// missing or given where none is taken, or an argument that is no option
// (after "--" too). Not reentrant: getopt keeps its place in globals.
ReadArguments ReadArgumentList(const std::vector<std::string>& arguments, const char* short_options,
                               const option* long_options);

}  // namespace app

#endif  // BUSYPLOT_APP_ARGUMENT_READER_H_

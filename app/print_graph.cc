// Printing the start-up graph: the run's own start-up on a console that only
// holds cells, with a reader that opens the log for reading only.
#include "app/print_graph.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/read_only_log_reader.h"
#include "app/run.h"
#include "console/cp437.h"
#include "console/exit_status.h"
#include "print/print.h"
#include "usagelog/calendar.h"
#include "usagelog/log_file.h"
#include "usagelog/scale.h"
#include "usagelog/usage_log.h"

namespace app {
namespace {

// Screen memory and a fixed date; no keys, no time, no sound. Start-up reads
// no key, so a read here is a fault of the program, not of its input.
class CellConsole : public console::Console {
 public:
  explicit CellConsole(const console::Date& today) : today_(today) {}
  void Wait(int) override {}
  void Tone(int, int) override {}
  void Bell() override {}
  console::Date Today() override { return today_; }
  void EnableMouse(bool) override {}

 protected:
  console::Input NextInput() override {
    std::fputs("busyplot: a key was read while printing\n", stderr);
    std::abort();
  }
  bool InputWaiting() override { return false; }
  void DiscardInput() override {}

 private:
  console::Date today_;
};

}  // namespace

PrintResult PrintGraph(print::Format format, terminal::Charset charset, const console::Date& today,
                       usagelog::FileOps& files) {
  CellConsole con(today);
  Run run(con, files);
  ReadOnlyLogReader reader(files);
  PrintResult result;
  try {
    StartUp(run, reader);
  } catch (const console::RunEnded& end) {
    result.exit_code = end.exit_code;
    result.error = reader.error;
    return result;
  }
  result.output = print::FormatGraph(format, con.cells(), run.data, today, charset);
  return result;
}

}  // namespace app

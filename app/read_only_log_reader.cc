// The read-only reader: the log found by its name in any case, opened for
// reading, its record read, each failure said in one line.
#include "app/read_only_log_reader.h"

#include <cerrno>

#include "console/exit_status.h"

namespace app {

void ReadOnlyLogReader::Open(Run& run) {
  name_ = usagelog::FindLogName(run.files);
  errno = 0;
  const int fd = run.files.OpenReadOnly(name_);
  if (fd < 0) Fail(console::kExitFailure, run.files.ErrorText(errno > 0 ? errno : EIO));
  log_.Hold(fd);
}

void ReadOnlyLogReader::Read(Run& run) {
  const usagelog::MaybeLogError failed = usagelog::ReadRecord(log_, run.data.log);
  if (!failed) return;
  Fail(failed->number, failed->short_count ? "shorter than 71 bytes" : run.files.ErrorText(failed->number));
}

void ReadOnlyLogReader::Fail(int exit_code, const std::string& reason) {
  error = "busyplot: " + name_ + ": " + reason + "\n";
  throw console::RunEnded{exit_code};
}

}  // namespace app

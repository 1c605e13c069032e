// Start-up's reading of TIMELOG.BBS for reading only, as --print and the
// door read it: no write access needed, nothing written.
#ifndef BUSYPLOT_APP_READ_ONLY_LOG_READER_H_
#define BUSYPLOT_APP_READ_ONLY_LOG_READER_H_

#include <string>

#include "app/run.h"
#include "usagelog/file_ops.h"
#include "usagelog/log_file.h"

namespace app {

// Opens TIMELOG.BBS for reading only. A failure leaves its line in `error`
// and ends start-up.
class ReadOnlyLogReader : public LogReader {
 public:
  explicit ReadOnlyLogReader(usagelog::FileOps& files) : log_(files) {}

  void Open(Run& run) override;
  void Read(Run& run) override;

  std::string error;

 private:
  [[noreturn]] void Fail(int exit_code, const std::string& reason);

  usagelog::LogHandle log_;
  std::string name_ = usagelog::kLogFileName;
};

}  // namespace app

#endif  // BUSYPLOT_APP_READ_ONLY_LOG_READER_H_

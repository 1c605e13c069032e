// Test support for the log's file under the run: a sample record, and a
// fixture with a run on the memory console and file operations that fail on
// demand, in a temporary working directory.
#ifndef BUSYPLOT_TESTING_LOG_ACCESS_TESTING_H_
#define BUSYPLOT_TESTING_LOG_ACCESS_TESTING_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/log_access.h"
#include "app/run.h"
#include "testing/memory_console.h"
#include "testing/faulty_file_ops.h"
#include "usagelog/log_file.h"

namespace usagelog {

// A record with every field distinct, junk behind a short LogStart and
// TailWords at their maximum.
inline std::vector<uint8_t> SampleRecord(size_t size = kRecordSize) {
  std::vector<uint8_t> b(std::max<size_t>(size, kRecordSize));
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  const char date[] = "10-01-90";
  b[0] = 5;  // "10-01" in use, "-90" behind the length
  for (int i = 0; i < 8; ++i) b[1 + i] = static_cast<uint8_t>(date[i]);
  for (int i = kTailWordsOffset; i < kRecordSize; ++i) b[i] = 0xFF;
  b.resize(size);
  return b;
}

// What start-up does with the log, and nothing else: it is opened and read,
// and the record kept as read.
inline void LoadLog(app::Run& run) {
  LogHandle log(run.files);
  app::OpenUsageLog(run, log);
  app::ReadUsageLog(run, log);
  run.data.log_as_read = run.data.log;
}

// What ExitOf and Save give when the step did not end the run.
inline constexpr int kNoStop = -1;

// The exit code of a step that must end the run, or kNoStop.
template <typename F>
int ExitOf(F step) {
  try {
    step();
  } catch (const console::RunEnded& end) {
    return end.exit_code;
  }
  return kNoStop;
}

// The log's windows under a run, in a temporary directory: the fixture
// each platform's save tests name for their subject.
class LogAccessFixture : public testing::Test {
 protected:
  void Load() { LoadLog(run_); }
  // Saves with a key ready for "Press ANY key"; the exit code, or kNoStop.
  int Save() {
    con_.Press(console::Input::Key(' '));
    return ExitOf([&] { app::SaveUsageLog(run_); });
  }
  std::string LastLine() const {
    const auto lines = Lines();
    return lines.empty() ? "" : lines.back();
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const auto& e : con_.EventsOf(console::MemoryConsole::Event::Kind::kLine)) out.push_back(e.text);
    return out;
  }

  ScopedTempDir dir_;
  console::MemoryConsole con_;
  FaultyFileOps files_;
  app::Run run_{con_, files_};
};

}  // namespace usagelog

#endif  // BUSYPLOT_TESTING_LOG_ACCESS_TESTING_H_

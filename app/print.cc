// Printing the start-up graph: the run's own start-up on a console that only
// holds cells, with a reader that opens the log for reading only.
#include "app/print.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/run.h"
#include "console/cp437.h"
#include "console/exit_status.h"
#include "terminal/frame_writer.h"
#include "terminal/sauce.h"
#include "terminal/web_print.h"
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
  // The date is fixed for the whole start-up. PrintGraph gives the same one to the JSON and the
  // SAUCE record, so a run across midnight cannot mix two days.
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
  // Code that asks before it reads is told there is no key and so does not run into the abort
  // above.
  bool InputWaiting() override { return false; }
  void DiscardInput() override {}

 private:
  console::Date today_;
};

// Opens TIMELOG.BBS for reading only. A failure leaves its line in `error`
// and ends start-up.
class ReadOnlyLogReader : public LogReader {
 public:
  // PrintGraph passes the same FileOps to the Run, so the descriptor opened through run.files is
  // used by log_ with the same operations.
  explicit ReadOnlyLogReader(usagelog::FileOps& files) : log_(files) {}

  void Open(Run& run) override {
    // Set before anything can fail, because Fail puts the name into its message.
    name_ = usagelog::FindLogName(run.files);
    // Cleared so that an older error is not reported as the cause; a failure that sets no errno is
    // then told as EIO.
    errno = 0;
    const int fd = run.files.OpenReadOnly(name_);
    if (fd < 0) Fail(console::kExitFailure, run.files.ErrorText(errno > 0 ? errno : EIO));
    // Reached only with a valid descriptor, as Fail throws. Read depends on this step having been
    // done.
    log_.Hold(fd);
  }

  void Read(Run& run) override {
    const usagelog::MaybeLogError failed = usagelog::ReadRecord(log_, run.data.log);
    if (!failed) return;
    // The exit code is the error's number here, while a failed open ends with kExitFailure.
    Fail(failed->number, failed->short_count ? "shorter than 71 bytes" : run.files.ErrorText(failed->number));
  }

  // PrintGraph reads this after catching RunEnded, so the reader has to be declared outside the
  // try block.
  std::string error;

 private:
  [[noreturn]] void Fail(int exit_code, const std::string& reason) {
    error = "busyplot: " + name_ + ": " + reason + "\n";
    throw console::RunEnded{exit_code};
  }

  usagelog::LogHandle log_;
  std::string name_ = usagelog::kLogFileName;
};

// The graph's title, as the screen's first row shows it: the log's period.
std::string TitleOf(const console::Screen& screen) {
  std::string row;
  for (int column = 0; column < console::kColumns; ++column)
    row += static_cast<char>(screen[column].character);
  const size_t first = row.find_first_not_of(' ');
  const size_t last = row.find_last_not_of(' ');
  // A blank row gives an empty title; substr would throw on npos. Both ends are included: first 3
  // and last 7 make 5 characters.
  return first == std::string::npos ? "" : row.substr(first, last - first + 1);
}

}  // namespace

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    // Plain char may be signed, and then the bytes of a multibyte UTF-8 character would be
    // negative and be taken for control characters below.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string GraphJson(const usagelog::LogData& data, const console::Date& today) {
  // The JSON reports the log as it was read, while the percentages come from the levels as drawn.
  const usagelog::UsageLog& stored = data.log_as_read;
  const std::string log_start = usagelog::LogStartText(stored);
  const std::optional<std::string> log_start_date = usagelog::IsoDateOfText(log_start, today.year);
  char today_date[32];
  std::snprintf(today_date, sizeof today_date, "%04d-%02d-%02d", today.year, today.month, today.day);
  std::string out = "{\n";
  out += "  \"log_start\": " + JsonString(console::ToUtf8(log_start)) + ",\n";
  out += "  \"today\": " + JsonString(data.today) + ",\n";
  // Without a date the value is a bare null, not a quoted string.
  out += "  \"log_start_date\": " + (log_start_date ? JsonString(*log_start_date) : "null") + ",\n";
  out += "  \"today_date\": " + JsonString(today_date) + ",\n";
  out += "  \"days\": " + std::to_string(data.day_count) + ",\n";
  out += "  \"capped\": " + std::string(data.values_capped ? "true" : "false") + ",\n";
  out += "  \"hours\": [\n";
  // After start-up's capping every level lies within 0..20, as drawn.
  for (int h = 0; h < usagelog::kHours; ++h) {
    // A level of 13 gives 65 percent, and the full 20 gives 100.
    out += "    {\"minutes\": " + std::to_string(stored.hour_minutes[h]) +
           ", \"percent\": " + std::to_string(5 * usagelog::BarLevel(data, h)) + "}";
    out += h + 1 < usagelog::kHours ? ",\n" : "\n";
  }
  out += "  ],\n";
  out += "  \"tail_words\": [";
  for (int i = 0; i < usagelog::kTailWords; ++i)
    out += (i ? ", " : "") + std::to_string(stored.tail_words[i]);
  out += "]\n}\n";
  return out;
}

PrintResult PrintGraph(GraphFormat format, terminal::Charset charset, const console::Date& today,
                       usagelog::FileOps& files) {
  // Declared before the Run built on it, so it is destroyed after it.
  CellConsole con(today);
  Run run(con, files);
  ReadOnlyLogReader reader(files);
  PrintResult result;
  try {
    StartUp(run, reader);
  } catch (const console::RunEnded& end) {
    // The output stays empty. The error is empty too when start-up ended for a reason that did not
    // pass through the reader's Fail.
    result.exit_code = end.exit_code;
    result.error = reader.error;
    return result;
  }
  // Only text and ansi use the charset. JSON is made from the run's data, the other formats from
  // the cells that start-up drew.
  switch (format) {
    case GraphFormat::kText:
      result.output = terminal::PrintScreen(con.cells(), terminal::PrintFormat::kText, charset);
      break;
    case GraphFormat::kAnsi:
      result.output = terminal::PrintScreen(con.cells(), terminal::PrintFormat::kAnsi, charset);
      break;
    case GraphFormat::kAns:
      result.output =
          terminal::WithSauce(terminal::PrintScreen(con.cells(), terminal::PrintFormat::kAns), today);
      break;
    case GraphFormat::kJson:
      result.output = GraphJson(run.data, today);
      break;
    case GraphFormat::kHtml:
      result.output = terminal::PrintHtml(con.cells(), TitleOf(con.cells()));
      break;
    case GraphFormat::kSvg:
      result.output = terminal::PrintSvg(con.cells(), TitleOf(con.cells()));
      break;
  }
  return result;
}

}  // namespace app

// Printing the start-up graph: the run's own start-up on a console that only
// holds cells, with a reader that opens the log for reading only.
#include "app/print.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/run.h"
#include "console/cp437.h"
#include "console/exit_status.h"
#include "terminal/frame_writer.h"
#include "usagelog/log_file.h"
#include "usagelog/state.h"
#include "usagelog/usage_log.h"

namespace app {
namespace {

using usagelog::ProgramState;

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

// Opens TIMELOG.BBS for reading only and keeps the record as the file holds
// it. A failure leaves its line in `error` and ends start-up.
class ReadOnlyLogReader : public LogReader {
 public:
  void Open(ProgramState& state) override {
    errno = 0;
    const int fd = state.files.OpenReadOnly(usagelog::kLogFileName);
    if (fd < 0) Fail(console::kExitFailure, state.files.ErrorText(errno > 0 ? errno : EIO));
    state.log_fd = fd;
  }

  void Read(ProgramState& state) override {
    usagelog::RecordBytes bytes{};
    errno = 0;
    const ssize_t n = state.files.Read(state.log_fd, bytes.data(), bytes.size());
    const int read_error = errno > 0 ? errno : EIO;
    const int fd = state.log_fd;
    state.log_fd = -1;
    if (n < 0) {
      state.files.Close(fd);
      Fail(read_error, state.files.ErrorText(read_error));
    }
    if (n < usagelog::kRecordSize) {
      state.files.Close(fd);
      Fail(usagelog::kErrorShortRead, "shorter than 71 bytes");
    }
    errno = 0;
    if (state.files.Close(fd) != 0) {
      const int close_error = errno > 0 ? errno : EIO;
      Fail(close_error, state.files.ErrorText(close_error));
    }
    state.log = usagelog::DecodeUsageLog(bytes);
    stored = state.log;
  }

  usagelog::UsageLog stored;
  std::string error;

 private:
  [[noreturn]] void Fail(int exit_code, const std::string& reason) {
    error = std::string("busyplot: ") + usagelog::kLogFileName + ": " + reason + "\n";
    throw console::RunEnded{exit_code};
  }
};

// The percentage a bar shows on the screen: its filled rows, 5 each.
int ShownPercent(const console::Screen& screen, int hour) {
  const int column = 5 + 3 * hour;
  int filled = 0;
  for (int row = 2; row <= 21; ++row)
    if (screen[(row - 1) * console::kColumns + column - 1].character == 0xDB) ++filled;
  return 5 * filled;
}

}  // namespace

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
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

std::string GraphJson(const ProgramState& state, const usagelog::UsageLog& stored,
                      const console::Screen& screen) {
  std::string out = "{\n";
  out += "  \"log_start\": " + JsonString(console::ToUtf8(usagelog::LogStartText(stored))) + ",\n";
  out += "  \"today\": " + JsonString(state.today) + ",\n";
  out += "  \"days\": " + std::to_string(state.day_count) + ",\n";
  out += "  \"capped\": " + std::string(state.values_capped ? "true" : "false") + ",\n";
  out += "  \"hours\": [\n";
  for (int h = 0; h < usagelog::kHours; ++h) {
    out += "    {\"minutes\": " + std::to_string(stored.hour_minutes[h]) +
           ", \"percent\": " + std::to_string(ShownPercent(screen, h)) + "}";
    out += h + 1 < usagelog::kHours ? ",\n" : "\n";
  }
  out += "  ],\n";
  out += "  \"tail_words\": [";
  for (int i = 0; i < usagelog::kTailWords; ++i)
    out += (i ? ", " : "") + std::to_string(stored.tail_words[i]);
  out += "]\n}\n";
  return out;
}

PrintResult PrintGraph(GraphFormat format, const console::Date& today, usagelog::FileOps& files) {
  CellConsole con(today);
  ProgramState state(con, files);
  ReadOnlyLogReader reader;
  PrintResult result;
  try {
    StartUp(state, reader);
  } catch (const console::RunEnded& end) {
    result.exit_code = end.exit_code;
    result.error = reader.error;
    return result;
  }
  switch (format) {
    case GraphFormat::kText:
      result.output = terminal::PrintScreen(con.cells(), terminal::PrintFormat::kText);
      break;
    case GraphFormat::kAnsi:
      result.output = terminal::PrintScreen(con.cells(), terminal::PrintFormat::kAnsi);
      break;
    case GraphFormat::kAns:
      result.output = terminal::PrintScreen(con.cells(), terminal::PrintFormat::kAns);
      break;
    case GraphFormat::kJson:
      result.output = GraphJson(state, reader.stored, con.cells());
      break;
  }
  return result;
}

}  // namespace app

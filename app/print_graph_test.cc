// The printed graph is the run's start-up screen; the print's failures.
#include "app/print_graph.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "app/run.h"
#include "print/hour_figures.h"
#include "print/sauce.h"
#include "print/text_print.h"
#include "print/web_print.h"
#include "testing/faulty_file_ops.h"
#include "testing/memory_console.h"
#include "testing/typical_log.h"
#include "usagelog/log_file.h"

namespace app {
namespace {

using usagelog::FileCall;
using usagelog::kLogFileName;

// The log's write permission: off, as a read-only file (the PC's attribute
// on Windows).
void SetWritable(bool writable) {
  namespace fs = std::filesystem;
  // All three write bits change together, while the add and remove options leave the read bits
  // alone, so the log stays readable in both states.
  fs::permissions(kLogFileName, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  writable ? fs::perm_options::add : fs::perm_options::remove);
}

// Encodes one log file for a case: the start date as month-day-year text, its length byte, and the
// minutes of the listed hours, so that {2, 42} puts 42 minutes in hour 2.
std::vector<uint8_t> Record(const std::string& log_start, uint8_t length,
                            std::vector<std::pair<int, uint16_t>> hours) {
  usagelog::UsageLog log;
  usagelog::SetLogStartText(log, log_start);
  // Set after the text so that the case's own length stands even where it disagrees with the text,
  // as the 200 of the damaged length byte does.
  log.log_start_length = length;
  for (auto [hour, minutes] : hours) log.hour_minutes[hour] = minutes;
  // These seven words take 14 bytes. With the 9 bytes of length and start date and the 48 of the
  // 24 hours they make the 71 bytes that a reader demands.
  log.tail_words = {7, 0, 0, 0, 0, 0, 65535};
  const usagelog::RecordBytes bytes = usagelog::EncodeUsageLog(log);
  return {bytes.begin(), bytes.end()};
}

// The run's own start-up on a MemoryConsole supplies the cells, and each wanted output is rendered
// from those cells. PrintGraph then has to arrive at the same bytes by its own start-up, so a
// difference between the two paths shows up whatever the graph looks like.
TEST(PrintGraphTest, PrintsTheScreenTheRunShowsAfterStartUp) {
  struct Case {
    const char* name;
    std::vector<uint8_t> record;
    console::Date today;
  };
  // From 1 to 15 October is 14 days, so an hour holds at most 14 * 60 = 840 minutes and a level is
  // 840 / 20 = 42. In the typical case 420 is level 10, 798 is level 19 and 840 fills the scale;
  // in the capped case 900 and 65535 both lie above it.
  const Case cases[] = {
      {"typical", Record("10-01-90", 8, {{0, 420}, {2, 42}, {3, 798}, {4, 840}}), {1990, 10, 15}},
      {"a capped value", Record("10-01-90", 8, {{5, 900}, {23, 65535}}), {1990, 10, 15}},
      {"begun today", Record("03-01-90", 8, {{0, 60}, {1, 30}}), {1990, 3, 1}},
      {"a clock before the start", Record("10-20-90", 8, {{0, 420}}), {1990, 10, 15}},
      {"a damaged length byte", Record("\x01\xdb-01-90", 200, {{0, 420}}), {1990, 10, 15}},
      {"an old log", Record("01-01-80", 8, {{12, 65535}}), {1990, 10, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    usagelog::ScopedTempDir dir;
    std::vector<uint8_t> file = c.record;
    file.push_back('x');  // a byte past the record, kept
    usagelog::WriteFileBytes(kLogFileName, file);
    SetWritable(false);

    console::MemoryConsole con;
    // The run and the prints must share one date, since the title and the day count, and with them
    // the scale, depend on it.
    con.SetToday(c.today);
    usagelog::SystemFileOps files;
    app::Run run(con, files);
    SetWritable(true);  // the run needs write access
    StartUp(run);
    // Taken away again before the first print, so that PrintGraph is tried on a log without write
    // permission. The run has read its record by now and no longer needs the file.
    SetWritable(false);

    // Every print is a rendering of the run's cells; the web forms are
    // titled with the screen's title row.
    const console::Screen& cells = con.cells();
    // The cells are stored row by row, so the first kColumns of them are the title row.
    std::string title;
    for (int column = 0; column < console::kColumns; ++column)
      title += static_cast<char>(cells[column].character);
    // The row must hold some text: on a blank one the search gives npos and substr throws.
    title = title.substr(title.find_first_not_of(' '));
    title = title.substr(0, title.find_last_not_of(' ') + 1);
    using terminal::Charset;
    using print::TextForm;
    // PrintGraph's arguments beside the output they must give. The ANS and HTML rows pass kAscii
    // although the wanted text is built without naming a charset, so they also check that the
    // argument makes no difference to those two forms.
    const struct {
      print::Format format;
      Charset charset;
      std::string want;
    } prints[] = {
        {print::Format::kText, Charset::kUtf8, print::PrintScreen(cells, TextForm::kText)},
        {print::Format::kText, Charset::kAscii,
         print::PrintScreen(cells, TextForm::kText, Charset::kAscii)},
        {print::Format::kAnsi, Charset::kUtf8, print::PrintScreen(cells, TextForm::kAnsi)},
        {print::Format::kAnsi, Charset::kVt100,
         print::PrintScreen(cells, TextForm::kAnsi, Charset::kVt100)},
        {print::Format::kAns, Charset::kAscii,
         print::WithSauce(print::PrintScreen(cells, TextForm::kAns), c.today)},
        {print::Format::kHtml, Charset::kAscii,
         print::PrintHtml(cells, title, print::FiguresOf(run.data))},
        {print::Format::kSvg, Charset::kUtf8, print::PrintSvg(cells, title)},
    };
    // All prints of a case go through the same file operations, so each one has to open, read and
    // close the log anew.
    for (const auto& p : prints) {
      const PrintResult printed = PrintGraph(p.format, p.charset, c.today, files);
      EXPECT_EQ(printed.exit_code, 0) << printed.error;
      EXPECT_EQ(printed.error, "");
      EXPECT_EQ(printed.output, p.want) << printed.output;
    }
    // The search is tied to position 0, so this holds just when the title begins with these words;
    // the dates after them differ from case to case.
    EXPECT_EQ(title.rfind("Percentage of hourly system usage for ", 0), 0u) << title;
    // The comparison takes in the extra byte at the end, so a rewrite that kept just the record
    // would fail here.
    EXPECT_EQ(usagelog::ReadFileBytes(kLogFileName), file) << "the log as it was";
    SetWritable(true);  // so that the directory can be removed
  }
}

// Covers each step at which the reader can fail. A failed open gives 1 whatever the system's
// error, a failed read or close gives the error number itself, and a record that is too short
// gives 100.
TEST(PrintGraphTest, FailuresNameTheFileAndGiveTheRunsExitCodes) {
  const auto record = Record("10-01-90", 8, {{0, 420}});
  struct Case {
    const char* name;
    std::vector<uint8_t> file;  // empty: no file
    FileCall call;              // fails the first time, when error or short_count
    int error;
    bool short_count;
    int exit_code;
    const char* reason;
  };
  // The errors the system gives, in its words (on Windows the files' errno
  // carries its own error codes, and the words are wine's, which the tests
  // run under; Windows itself words them longer).
#ifdef _WIN32
  constexpr int kReadError = 30, kCloseError = 112, kOpenError = 5;
  const char* const missing = "File not found.";
  const char* const read_error = "Read fault.";
  const char* const close_error = "Disk full.";
  const char* const open_error = "Access denied.";
#else
  constexpr int kReadError = EIO, kCloseError = ENOSPC, kOpenError = EACCES;
  const char* const missing = "No such file or directory";
  const char* const read_error = "Input/output error";
  const char* const close_error = "No space left on device";
  const char* const open_error = "Permission denied";
#endif
  // The missing log needs no injected fault, because the real open fails. The short file loses its
  // last byte, 71 down to 70, and must end like the short read, where the file is whole but the
  // read returns too little.
  const Case cases[] = {
      {"missing", {}, FileCall::kRead, 0, false, 1, missing},
      {"open error", record, FileCall::kOpenReadOnly, kOpenError, false, 1, open_error},
      {"read error", record, FileCall::kRead, kReadError, false, kReadError, read_error},
      {"short read", record, FileCall::kRead, 0, true, 100, "shorter than 71 bytes"},
      {"short file", {record.begin(), record.end() - 1}, FileCall::kRead, 0, false, 100,
       "shorter than 71 bytes"},
      {"close error", record, FileCall::kClose, kCloseError, false, kCloseError, close_error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    usagelog::ScopedTempDir dir;
    if (!c.file.empty()) usagelog::WriteFileBytes(kLogFileName, c.file);
    usagelog::FaultyFileOps files;
    // The 1 picks the first call of that kind. Rows with neither an error nor a short count run on
    // the plain file operations.
    if (c.error != 0 || c.short_count) files.FailCall(c.call, 1, c.error, c.short_count);
    const PrintResult printed = PrintGraph(print::Format::kJson, terminal::Charset::kUtf8, {1990, 10, 15}, files);
    EXPECT_EQ(printed.exit_code, c.exit_code);
    EXPECT_EQ(printed.output, "");
    // The whole line is compared, line end included, as ReadOnlyLogReader::Fail puts it together
    // from the name and the reason.
    EXPECT_EQ(printed.error, std::string("busyplot: TIMELOG.BBS: ") + c.reason + "\n");
  }
}

// Every format of the table the command line reads: the read-only log
// prints in it, each format in bytes of its own, and a missing log prints
// nothing in it but the error.
TEST(PrintGraphTest, EveryFormatOfTheTablePrints) {
  usagelog::ScopedTempDir dir;
  usagelog::WriteFileBytes(kLogFileName, usagelog::TypicalLog());
  SetWritable(false);
  usagelog::SystemFileOps files;
  std::map<print::Format, std::string> outputs;
  for (const print::FormatName& f : print::kFormats) {
    SCOPED_TRACE(f.name);
    const PrintResult printed = PrintGraph(f.format, terminal::Charset::kUtf8, {1990, 10, 15}, files);
    EXPECT_EQ(printed.exit_code, 0) << printed.error;
    EXPECT_EQ(printed.error, "");
    EXPECT_NE(printed.output, "");
    // The map keeps the first output for a format, so a second name for the same format in the
    // table would not be taken for two formats printing alike.
    outputs.emplace(f.format, printed.output);
  }
  std::set<std::string> distinct;
  for (const auto& [format, output] : outputs)
    EXPECT_TRUE(distinct.insert(output).second) << "format " << static_cast<int>(format) << " prints as another";
  // Windows refuses to delete a read-only file, so the permission comes back before the removal.
  SetWritable(true);
  std::filesystem::remove(kLogFileName);
  for (const print::FormatName& f : print::kFormats) {
    SCOPED_TRACE(f.name);
    const PrintResult printed = PrintGraph(f.format, terminal::Charset::kUtf8, {1990, 10, 15}, files);
    EXPECT_EQ(printed.exit_code, 1);
    EXPECT_EQ(printed.output, "");
    // Just the start of the line is compared, since the reason after it is worded by the system.
    EXPECT_EQ(printed.error.rfind("busyplot: TIMELOG.BBS: ", 0), 0u) << printed.error;
  }
}

// A log that a DOS disk left in lower case is printed as the run reads it,
// and named so in the errors.
TEST(PrintGraphTest, TheLogInAnotherCaseIsPrinted) {
  usagelog::ScopedTempDir dir;
  usagelog::WriteFileBytes("timelog.bbs", usagelog::TypicalLog());
  usagelog::SystemFileOps files;
  const PrintResult printed = PrintGraph(print::Format::kText, terminal::Charset::kUtf8, {1990, 10, 15}, files);
  EXPECT_EQ(printed.exit_code, 0) << printed.error;
  // The file holds the start as month-day-year, 10-01-90, and the title shows it day first.
  EXPECT_NE(printed.output.find("01-10-90 to 15-10-90"), std::string::npos) << printed.output;
  // Three bytes under the same lower-case name: the record is now short, and the error must name
  // the file as it was found, not as kLogFileName spells it.
  usagelog::WriteFileBytes("timelog.bbs", {1, 2, 3});
  const PrintResult short_log = PrintGraph(print::Format::kText, terminal::Charset::kUtf8, {1990, 10, 15}, files);
  EXPECT_EQ(short_log.exit_code, 100);
  EXPECT_EQ(short_log.error, "busyplot: timelog.bbs: shorter than 71 bytes\n");
}

TEST(PrintGraphTest, ADirectoryInTheLogsPlaceIsNoLog) {
  usagelog::ScopedTempDir dir;
  std::filesystem::create_directory(kLogFileName);
  usagelog::SystemFileOps files;
  const PrintResult printed = PrintGraph(print::Format::kText, terminal::Charset::kUtf8, {1990, 10, 15}, files);
  // Exit code 1 shows that the directory is refused at the open. Had it got as far as the read,
  // the code would be the system's error number.
  EXPECT_EQ(printed.exit_code, 1);
  EXPECT_EQ(printed.output, "");
#ifdef _WIN32
  EXPECT_EQ(printed.error, "busyplot: TIMELOG.BBS: Access denied.\n");
#else
  EXPECT_EQ(printed.error, "busyplot: TIMELOG.BBS: Is a directory\n");
#endif
}

}  // namespace
}  // namespace app

// Replays every kept fuzz input, and a few typical cases, through the checks
// the fuzz targets run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "usagelog/usage_log.h"

namespace fuzz {
namespace {

using Check = void (*)(const uint8_t*, size_t);
using Bytes = std::vector<uint8_t>;

// Runs the check; a finding or any other exception fails the test.
void ExpectHolds(Check check, const Bytes& input, const std::string& name) {
  // A failure is recorded without ending the test, so the inputs after a bad one are still
  // checked.
  try {
    check(input.data(), input.size());
  } catch (const Finding& finding) {
    ADD_FAILURE() << name << ": " << finding.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << name << ": exception " << e.what();
  }
}

// Every file of regressions/<target>/.
void ReplayKept(const std::string& target, Check check) {
  const std::filesystem::path dir = std::filesystem::path(BUSYPLOT_FUZZ_REGRESSIONS) / target;
  // ASSERT_TRUE returns from this function, so the iterator below is not built on a missing
  // directory, where it would throw. A directory without files passes with no check run.
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
      files.push_back(entry.path());
  // directory_iterator promises no order; sorting keeps the order of failures the same from run to
  // run.
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    // An empty file gives an empty vector, so the check gets size 0 and a pointer that may be
    // null.
    const Bytes input{std::istreambuf_iterator<char>(in), {}};
    ExpectHolds(check, input, file.filename().string());
  }
}

// The log of the typical run: begun 10-01-90, some hours busy.
Bytes TypicalRecord() {
  usagelog::UsageLog log;
  usagelog::SetLogStartText(log, "10-01-90");
  // Counted to 10-15-90 the log spans 14 days: an hour holds at most 14 * 60 = 840 minutes and one
  // level is 14 * 3 = 42, so 420, 798 and 840 are levels 10, 19 and 20.
  log.hour_minutes[0] = 420;
  log.hour_minutes[3] = 798;
  log.hour_minutes[4] = 840;
  log.hour_minutes[5] = 65535;  // above the capacity: cut to 840
  log.tail_words = {1, 2, 3, 4, 5, 6, 65535};
  const usagelog::RecordBytes b = usagelog::EncodeUsageLog(log);
  return {b.begin(), b.end()};
}

// CheckStartUp and CheckWholeRun read their input front to back, so the parts must stand in
// reading order.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A real date: mode 0, year - 1900, month - 1, day - 1.
Bytes Date(int year, int month, int day, bool log_start_today = false) {
  // Date(1990, 10, 15) gives 0, 90, 9, 14. One byte holds the years 1900 to 2155; the cast wraps
  // others.
  return {static_cast<uint8_t>(log_start_today ? 2 : 0), static_cast<uint8_t>(year - 1900),
          static_cast<uint8_t>(month - 1), static_cast<uint8_t>(day - 1)};
}

// Keys of the whole-run input, as indices into its table.
enum : uint8_t { kF1, kF2, kF3, kF10, kUp, kDown, kLeft, kRight, kEsc, kEnter, kY };

TEST(FuzzRegressionTest, KeyDecoderKeptInputs) { ReplayKept("fuzz_key_decoder", CheckKeyDecoder); }
TEST(FuzzRegressionTest, StartUpKeptInputs) { ReplayKept("fuzz_startup", CheckStartUp); }
TEST(FuzzRegressionTest, WholeRunKeptInputs) { ReplayKept("fuzz_whole_run", CheckWholeRun); }
TEST(FuzzRegressionTest, DoorKeptInputs) { ReplayKept("fuzz_door", CheckDoor); }

// In these cases the first byte of a chunk is one less than the count of bytes after it: 7
// precedes the eight bytes of the cursor report. The IAC SE that ends NAWS falls across two
// chunks.
TEST(FuzzRegressionTest, DoorTypicalCallers) {
  const struct {
    const char* name;
    Bytes input;
  } cases[] = {
      {"nothing sent, ANSI", {0x00}},
      {"the probe answered, keys", Join({{0x00}, {7, 0x1B, '[', '2', '5', ';', '8', '0', 'R'}, {0, 'x'}})},
      {"telnet: NAWS, IAC IAC, a command cut", Join({{0x01}, {7, 0xFF, 0xFA, 0x1F, 0, 80, 0, 24, 0xFF},
                                                     {2, 0xF0, 0xFF, 0xFF}, {1, 0xFF, 0xFD}})},
      {"ASCII on 24 rows, an idle limit", Join({{0x02 | 0x04 | 0x08}, {0, 0x1B}})},
  };
  for (const auto& c : cases) ExpectHolds(CheckDoor, c.input, c.name);
}

// In these cases the header holds the number of cuts, then two bytes for each cut's offset: 0x02,
// 2, 0, 6, 0 splits the nine bytes after the second and the sixth, so both Up and F10 arrive in
// two pieces.
TEST(FuzzRegressionTest, KeyDecoderTypicalBytes) {
  const struct {
    const char* name;
    Bytes input;
  } cases[] = {
      {"F3 cut after ESC", Join({{0x01, 1, 0}, {0x1B, 'O', 'R'}})},
      {"Up, F10 and a letter cut in three", Join({{0x02, 2, 0, 6, 0}, {0x1B, '[', 'A', 0x1B, '[', '2', '1', '~', 'x'}})},
      {"ESC alone, then a pause, then [A", Join({{0x09, 1, 0}, {0x1B, '[', 'A'}})},
      {"UTF-8 block cut in its middle", Join({{0x01, 2, 0}, {0xE2, 0x96, 0x88}})},
      {"SGR mouse press", Join({{0x00}, {0x1B, '[', '<', '0', ';', '5', ';', '7', 'M'}})},
      // Tokens: a cursor style reply of 2, one of 11 digits, the device
      // attributes with two numbers, F10, the status reply, cut in two.
      {"replies between keys", Join({{0x01, 9, 0},
                                     {0xF8, 1, 1, 2, 0xF8, 0, 11, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
                                     {0xFA, 1, 2, 6, 2, 1, 2, 0xFC, 6, 0xFB}})},
  };
  for (const auto& c : cases) ExpectHolds(CheckKeyDecoder, c.input, c.name);
}

// The three bytes after the date are the hour to step up plus 1, the hour to step down plus 1, and
// the selected hour. {1, 5, 3} takes hour 0 from 420 to 462 and hour 4 from 840 to 798; 0 and 25
// give -1 and 24, off the bars.
TEST(FuzzRegressionTest, StartUpTypicalRecords) {
  const struct {
    const char* name;
    Bytes input;
  } cases[] = {
      {"14 days, steps on hours 0 and 4", Join({TypicalRecord(), Date(1990, 10, 15), {1, 5, 3}})},
      {"LogStart of today", Join({TypicalRecord(), Date(1990, 3, 1, true), {2, 2, 0}})},
      {"clock before the log", Join({TypicalRecord(), Date(1990, 9, 20), {1, 1, 23}})},
      {"next century", Join({TypicalRecord(), Date(2000, 1, 1), {1, 1, 23}})},
      {"broken clock", Join({TypicalRecord(), {1, 0xFF, 0xFF, 0xFF, 0x7F, 13, 0, 0, 0, 0, 0, 0, 0x80}, {0, 25, 0}})},
  };
  for (const auto& c : cases) ExpectHolds(CheckStartUp, c.input, c.name);
}

// Two bytes for the file's shape and two for the fault stand between the date and the keys. In the
// timed case F1 comes at 4 * 200 = 800 ms and Enter 4 * 250 ms later, at 1800. Key 35 is the
// table's Break entry.
TEST(FuzzRegressionTest, WholeRunTypicalSessions) {
  const Bytes record = TypicalRecord();
  const Bytes date = Date(1990, 10, 15);
  const Bytes plain_file = {0, 0}, no_fault = {0, 0};
  const struct {
    const char* name;
    Bytes input;
  } cases[] = {
      {"quit at once", Join({record, date, plain_file, no_fault, {kF10}})},
      {"edit, quit, save", Join({record, date, plain_file, no_fault,
                                 {kF3, kRight, kUp, kEsc, kF10, kY, kEnter}})},
      {"help, save, quit", Join({record, date, plain_file, no_fault, {kF1, kEnter, kF2, kEnter, kF10}})},
      {"a longer file saved", Join({record, date, {12, 29}, no_fault, {kF2, kEnter, kF10}})},
      {"a short file", Join({record, date, {13, 40}, no_fault, {kF10}})},
      {"a missing file", Join({record, date, {14, 0}, no_fault, {kF10}})},
      {"a read-only file", Join({record, date, {15, 0}, no_fault, {kF10}})},
      {"the write fails short", Join({record, date, plain_file, {0x80 | 0x40 | 3, 0}, {kF2, kEnter, kF10}})},
      {"the flush fails", Join({record, date, plain_file, {0x80 | 5, 0}, {kF2, kEnter, kF10}})},
      {"keys at virtual times in the help window", Join({record, date, plain_file, no_fault,
                                                         {0x80 | kF1, 200, 0x80 | kEnter, 250, kF10}})},
      {"Ctrl-Break in edit mode", Join({record, date, plain_file, no_fault, {kF3, 35}})},
      {"input ends in the help window", Join({record, date, plain_file, no_fault, {kF1}})},
  };
  for (const auto& c : cases) ExpectHolds(CheckWholeRun, c.input, c.name);
}

}  // namespace
}  // namespace fuzz

// Whole runs that follow the log while a board writes it, on the memory
// console: each screen compared cell for cell with the screen of a run
// started on the record the followed run must show, in every place the run
// waits; the hours the run changed kept, on screen and in the save; a log
// gone or cut short; and a run that does not follow.
#include "app/follow_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "console/keys.h"
#include "display/graph.h"
#include "testing/faulty_file_ops.h"
#include "testing/memory_console.h"
#include "testing/typical_log.h"
#include "usagelog/log_file.h"
#include "usagelog/usage_log.h"

namespace app {
namespace {

using console::Input;
using console::MemoryConsole;
using usagelog::kLogFileName;
using usagelog::UsageLog;
namespace keys = console::keys;

const Input kF1 = Input::Extended(keys::kF1), kF2 = Input::Extended(keys::kF2),
            kF3 = Input::Extended(keys::kF3), kF10 = Input::Extended(keys::kF10),
            kUp = Input::Extended(keys::kUp), kRight = Input::Extended(keys::kRight),
            kEsc = Input::Key(keys::kEsc), kAny = Input::Key(' ');

UsageLog Decoded(const std::vector<uint8_t>& bytes) {
  usagelog::RecordBytes record{};
  std::copy(bytes.begin(), bytes.begin() + usagelog::kRecordSize, record.begin());
  return usagelog::DecodeUsageLog(record);
}

std::vector<uint8_t> Encoded(const UsageLog& log) {
  const usagelog::RecordBytes b = usagelog::EncodeUsageLog(log);
  return {b.begin(), b.end()};
}

UsageLog Typical() { return Decoded(usagelog::TypicalLog()); }

// The board's change to the log on disk, made as a board makes it: read,
// changed, written in place.
void BoardWrites(const std::function<void(UsageLog&)>& change) {
  UsageLog log = Decoded(usagelog::ReadFileBytes(kLogFileName));
  change(log);
  usagelog::WriteFileBytes(kLogFileName, Encoded(log));
}

// Minutes added to hours 3 (down to 300) and 5, and a tail word.
void NewHours(UsageLog& l) { l.hour_minutes[3] = 300, l.hour_minutes[5] = 300, l.tail_words[0] = 9; }
// That, and a log begun a week later: 7 days, values above 420 cut.
void NewPeriod(UsageLog& l) { NewHours(l), usagelog::SetLogStartText(l, "10-08-90"); }

// A console that keeps row 25 of every screen it presents, with the time.
class WatchedConsole : public MemoryConsole {
 public:
  void Flush() override { status_lines.push_back({now_ms(), DumpRow(25)}); }
  std::vector<std::pair<long, std::string>> status_lines;
};

class FollowTest : public testing::Test {
 protected:
  FollowTest() { con_.SetToday({1990, 10, 15}); }

  // The run until its script runs out (-2) or its exit code.
  int RunAll(MemoryConsole& con, bool follow) {
    try {
      return RunProgram(con, files_, nullptr, RunSettings{follow});
    } catch (const console::ScriptExhausted&) {
      return -2;
    }
  }
  // The screen of a run started on `log` that is given `keys`, looked at
  // where its script runs out.
  console::Screen ReferenceScreen(const UsageLog& log, const std::vector<Input>& keys) {
    usagelog::WriteFileBytes(kLogFileName, Encoded(log));
    MemoryConsole con;
    con.SetToday({1990, 10, 15});
    for (const Input& k : keys) con.Press(k);
    EXPECT_EQ(RunAll(con, false), -2);
    return con.cells();
  }

  usagelog::ScopedTempDir dir_;
  WatchedConsole con_;
  usagelog::FaultyFileOps files_;
};

std::string Differences(const console::Screen& got, const console::Screen& want, int skip_row = 0) {
  std::string out;
  for (int i = 0; i < console::kCells; ++i) {
    const int row = i / console::kColumns + 1;
    if (row == skip_row || got[i] == want[i]) continue;
    out += "cell " + std::to_string(i % console::kColumns + 1) + "," + std::to_string(row) + " ";
  }
  return out;
}

// Wherever the run waits, the screen after the board's write is the screen
// of a run begun on the new record, with the same keys.
TEST_F(FollowTest, EveryPlaceTheRunWaitsShowsTheBoardsWrite) {
  const struct {
    const char* name;
    std::vector<Input> before, after;  // keys before and after the write
    void (*board)(UsageLog&);
    int blinking_row = 0;  // not compared: the help window's closing line
  } cases[] = {
      {"main loop, new period", {}, {}, NewPeriod},
      {"edit mode, new period", {kF3, kRight, kRight}, {}, NewPeriod},
      {"help window, new period", {kF1}, {}, NewPeriod, 18},
      {"help window closed after the write", {kF1}, {kAny}, NewPeriod},
      {"edit mode after a step", {kF3, kUp, kRight}, {}, NewHours},
      {"exit question", {kF3, kUp, kEsc, kF10}, {}, NewHours},
      {"save window", {kF3, kUp, kEsc, kF2}, {}, NewHours},
      {"save window over the exit question", {kF3, kUp, kEsc, kF10, Input::Key('Y')}, {}, NewHours},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    usagelog::WriteFileBytes(kLogFileName, usagelog::TypicalLog());
    WatchedConsole con;
    con.SetToday({1990, 10, 15});
    for (const Input& k : c.before) con.Press(k);
    con.ChangeAt(-1, [&] { BoardWrites(c.board); });
    for (const Input& k : c.after) con.Press(k);
    EXPECT_EQ(RunAll(con, true), -2);

    UsageLog board = Typical();
    c.board(board);
    std::vector<Input> keys = c.before;
    keys.insert(keys.end(), c.after.begin(), c.after.end());
    const console::Screen want = ReferenceScreen(board, keys);
    EXPECT_EQ(Differences(con.cells(), want, c.blinking_row), "") << con.Dump();
  }
}

// An hour stepped in edit mode keeps its step while the board adds to it
// and to another hour, on the screen and in what F2 writes; a later write
// of the board is followed again, the step still kept.
TEST_F(FollowTest, AStepIsKeptWhileTheBoardAddsAndTheSaveWritesBoth) {
  for (bool write_after_save : {false, true}) {
    SCOPED_TRACE(write_after_save ? "the board writes after the save" : "the save");
    usagelog::WriteFileBytes(kLogFileName, usagelog::TypicalLog());
    WatchedConsole con;
    con.SetToday({1990, 10, 15});
    con.Press(kF3);
    con.Press(kUp);  // hour 0: 420 to 462, level 11
    con.ChangeAt(-1, [] { BoardWrites([](UsageLog& l) { l.hour_minutes[0] += 30, l.hour_minutes[5] += 126; }); });
    for (Input k : {kEsc, kF2, kAny}) con.Press(k);
    con.ChangeAt(-1, [] {});  // what the save's own write makes the watch report
    if (write_after_save)
      con.ChangeAt(-1, [] { BoardWrites([](UsageLog& l) { l.hour_minutes[0] += 60, l.hour_minutes[6] += 42; }); });
    EXPECT_EQ(RunAll(con, true), -2);

    UsageLog saved = Typical();
    saved.hour_minutes[0] = 462;
    saved.hour_minutes[5] = 126;
    UsageLog on_disk = saved, shown = saved;
    if (write_after_save) {
      on_disk.hour_minutes[0] = 522, on_disk.hour_minutes[6] = 42;
      shown.hour_minutes[6] = 42;
    }
    EXPECT_EQ(Decoded(usagelog::ReadFileBytes(kLogFileName)), on_disk);
    EXPECT_EQ(Differences(con.cells(), ReferenceScreen(shown, {kF3, kEsc})), "") << con.Dump();
  }
}

// Gone, cut short, or no longer a file a save may write: the last whole
// record stays, the status line says what F2 would do, in edit mode too;
// the log back, the notice goes.
TEST_F(FollowTest, ALogGoneOrCutShortKeepsTheLastRecordAndSaysSo) {
  const std::vector<uint8_t> typical = usagelog::TypicalLog();
  const struct {
    const char* name;
    std::function<void()> board;
    const char* notice;
  } cases[] = {
      {"gone", [] { std::filesystem::remove(kLogFileName); }, display::kGoneNotice},
      {"cut short",
       [&] { usagelog::WriteFileBytes(kLogFileName, std::vector<uint8_t>(typical.begin(), typical.begin() + 40)); },
       display::kShortNotice},
      {"a directory in its place",
       [] {
         std::filesystem::remove(kLogFileName);
         std::filesystem::create_directory(kLogFileName);
       },
       display::kNotTheLogNotice},
  };
  UsageLog back = Typical();
  NewHours(back);
  const console::Screen typical_screen = ReferenceScreen(Typical(), {});
  const console::Screen back_screen = ReferenceScreen(back, {kF3, kEsc});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string notice = c.notice;
    notice.resize(22, ' ');
    // The board's change, then the keys, the log back and more keys: the
    // screen where the script runs out.
    auto run = [&](std::vector<Input> keys, bool log_back, std::vector<Input> after) {
      std::filesystem::remove_all(kLogFileName);
      usagelog::WriteFileBytes(kLogFileName, typical);
      WatchedConsole con;
      con.SetToday({1990, 10, 15});
      con.ChangeAt(-1, c.board);
      for (Input k : keys) con.Press(k);
      if (log_back)
        con.ChangeAt(-1, [&] {
          std::filesystem::remove_all(kLogFileName);
          usagelog::WriteFileBytes(kLogFileName, Encoded(back));
        });
      for (Input k : after) con.Press(k);
      EXPECT_EQ(RunAll(con, true), -2);
      return con.cells();
    };
    MemoryConsole shown;
    shown.SetScreen(run({}, false, {}));
    EXPECT_EQ(Differences(shown.cells(), typical_screen, 25), "") << "the last whole record\n" << shown.Dump();
    EXPECT_EQ(shown.TextAt(1, 25, 56), std::string(" F1 Help   F2 Save   F3 Edit   F10 Quit") + std::string(17, ' '));
    EXPECT_EQ(shown.TextAt(display::kNoticeColumn, 25, 23), notice + " ");
    EXPECT_EQ(shown.GetCell(display::kNoticeColumn, 25).attribute, console::Attribute(4, 7));

    shown.SetScreen(run({kF3}, false, {}));
    EXPECT_EQ(shown.TextAt(1, 25, 16), " ESC / F10 Quit ");
    EXPECT_EQ(shown.TextAt(display::kNoticeColumn, 25, 22), notice) << "edit mode's line";
    shown.SetScreen(run({kF3}, true, {kEsc}));
    EXPECT_EQ(Differences(shown.cells(), back_screen), "") << "the log back\n" << shown.Dump();
  }
}

// What F2 does while the log is gone or short: writes the record on the
// screen, whole.
TEST_F(FollowTest, ASaveWhileGoneOrShortWritesTheRecordShown) {
  for (bool gone : {true, false}) {
    SCOPED_TRACE(gone ? "gone" : "cut short");
    usagelog::WriteFileBytes(kLogFileName, usagelog::TypicalLog());
    WatchedConsole con;
    con.SetToday({1990, 10, 15});
    con.ChangeAt(-1, [] { BoardWrites(NewHours); });
    con.ChangeAt(-1, [gone] {
      if (gone) std::filesystem::remove(kLogFileName);
      else usagelog::WriteFileBytes(kLogFileName, {1, 2, 3});
    });
    for (Input k : {kF2, kAny, kF10}) con.Press(k);
    EXPECT_EQ(RunAll(con, true), 0);
    UsageLog want = Typical();
    NewHours(want);
    EXPECT_EQ(usagelog::ReadFileBytes(kLogFileName), Encoded(want));
  }
}

// A board that deletes the log and makes it anew, or cuts it and writes
// it, a moment apart: the screen never says it was gone or short; a log
// that stays gone is said to be within a second.
TEST_F(FollowTest, ALogReplacedAMomentLaterIsNotCalledGone) {
  usagelog::WriteFileBytes(kLogFileName, usagelog::TypicalLog());
  con_.ChangeAt(1000, [] { std::filesystem::remove(kLogFileName); });
  con_.ChangeAt(1040, [] { usagelog::WriteFileBytes(kLogFileName, {}); });
  con_.ChangeAt(1060, [] {
    UsageLog l = Typical();
    NewHours(l);
    usagelog::WriteFileBytes(kLogFileName, Encoded(l));
  });
  con_.ChangeAt(3000, [] { std::filesystem::remove(kLogFileName); });
  con_.PressAt(5000, Input::Key('x'));
  EXPECT_EQ(RunAll(con_, true), -2);
  long said_at = -1;
  for (const auto& [at_ms, line] : con_.status_lines) {
    const bool says = line.find("Gone") != std::string::npos || line.find("short") != std::string::npos;
    EXPECT_FALSE(says && at_ms < 3000) << "at " << at_ms << " ms: " << line;
    if (says && said_at < 0) said_at = at_ms;
  }
  EXPECT_GE(said_at, 3000);
  EXPECT_LE(said_at, 4000) << "a log gone for good is said within a second";
  EXPECT_NE(con_.DumpRow(25).find("Gone"), std::string::npos);
  UsageLog board = Typical();
  NewHours(board);
  EXPECT_EQ(Differences(con_.cells(), ReferenceScreen(board, {}), 25), "");
}

// Without --follow the log is read once: the screen and the save stay as
// the run had them.
TEST_F(FollowTest, ARunThatDoesNotFollowShowsNoChange) {
  usagelog::WriteFileBytes(kLogFileName, usagelog::TypicalLog());
  con_.ChangeAt(-1, [] { BoardWrites(NewPeriod); });
  con_.Press(kF1);
  con_.ChangeAt(-1, [] { std::filesystem::remove(kLogFileName); });
  con_.Press(kAny);
  EXPECT_EQ(RunAll(con_, false), -2);
  EXPECT_EQ(Differences(con_.cells(), ReferenceScreen(Typical(), {})), "");
}

}  // namespace
}  // namespace app

/*
 * Drives whole runs and their parts with scripted keys on a console in memory, and checks the
 * screen, the tones, the exit code and the bytes of the log. Each test works in a temporary
 * directory, where it writes a log, queues keys and then calls either RunProgram or StartUp
 * followed by the part under test. When the script runs out, the console throws ScriptExhausted,
 * which several tests use to stop a run at a key read and look at its screen. Most expected
 * numbers rest on one setting: a log begun on 1 October, looked at on 15 October 1990, with 42
 * minutes to a level.
 */
#include "app/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/edit_mode.h"
#include "console/keys.h"
#include "testing/memory_console.h"
#include "testing/faulty_file_ops.h"
#include "app/log_access.h"
#include "testing/typical_log.h"
#include "usagelog/usage_log.h"

namespace app {
namespace {

using console::Input;
using console::MemoryConsole;
using Event = MemoryConsole::Event;
using usagelog::kLogFileName;

namespace keys = console::keys;
// Function and arrow keys arrive as extended keys, ESC and Enter as plain ones. Commands go by the
// code alone, so tests can also send the plain character that shares a code.
const Input kF1 = Input::Extended(keys::kF1), kF2 = Input::Extended(keys::kF2),
            kF3 = Input::Extended(keys::kF3), kF10 = Input::Extended(keys::kF10),
            kUp = Input::Extended(keys::kUp), kDown = Input::Extended(keys::kDown),
            kLeft = Input::Extended(keys::kLeft), kRight = Input::Extended(keys::kRight),
            kEsc = Input::Key(keys::kEsc), kEnter = Input::Key(keys::kEnter),
            kDel = Input::Extended(keys::kDel);

using usagelog::TypicalLog;

// Start-up's screen for TypicalLog. Bar h stands in columns 5 + 3h and the next one, and level 1
// is on row 21. Hour 0 has 420 minutes, 420 / 42 = level 10, so its bar ends at 50; hours 3 and 4
// reach 95 and 100. An hour at level 0 shows a line at the foot in place of a block.
const char* const kTypicalScreen[] = {
    "      Percentage of hourly system usage for 01-10-90 to 15-10-90 (14 days)      ",
    "100│            ██                                                              ",
    " 95│         ██ ██                                                              ",
    " 90│         ██ ██                                                              ",
    " 85│         ██ ██                                                              ",
    " 80│         ██ ██                                                              ",
    " 75│         ██ ██                                                              ",
    " 70│         ██ ██                                                              ",
    " 65│         ██ ██                                                              ",
    " 60│         ██ ██                                                              ",
    " 55│         ██ ██                                                              ",
    " 50│██       ██ ██                                                              ",
    " 45│██       ██ ██                                                              ",
    " 40│██       ██ ██                                                              ",
    " 35│██       ██ ██                                                              ",
    " 30│██       ██ ██                                                              ",
    " 25│██       ██ ██                                                              ",
    " 20│██       ██ ██                                                              ",
    " 15│██       ██ ██                                                              ",
    " 10│██       ██ ██                                                              ",
    "  5│██ __ ██ ██ ██ __ __ __ __ __ __ __ __ __ __ __ __ __ __ __ __ __ __ __     ",
    "   └───────────────────────────────────────────────────────────────────────     ",
    "    12 01 02 03 04 05 06 07 08 09 10 11 12 01 02 03 04 05 06 07 08 09 10 11     ",
    "    Midnight                            Noon                                    ",
    " F1 Help   F2 Save   F3 Edit   F10 Quit                     busyplot team 2026  ",
};
// One hexadecimal colour digit for each column: the scale's figures in A, the axis in 2, then 44
// for a bar and 7 for the gap after it. The row serves all twenty levels, because a bar's columns
// have its colour even above its top.
const char kBarRow[] = "AAA24474474474474474474474474474474474474474474474474474474474474474474474477777";
const char* const kTypicalForeground[] = {
    "777EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE7",
    kBarRow, kBarRow, kBarRow, kBarRow, kBarRow, kBarRow, kBarRow, kBarRow, kBarRow, kBarRow,
    kBarRow, kBarRow, kBarRow, kBarRow, kBarRow, kBarRow, kBarRow, kBarRow, kBarRow, kBarRow,
    "22222222222222222222222222222222222222222222222222222222222222222222222222277777",
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA77777",
    "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB77777777777777777777777777777777777",
    "00000000000000000000000000000000000000000000000000000000000000000000000000000007",
};
const char kBlackRow[] = "00000000000000000000000000000000000000000000000000000000000000000000000000000000";
// Between the title and the status line lie 23 black rows: the twenty levels, the axis, the hour
// labels and the Midnight and Noon line.
const char* const kTypicalBackground[] = {
    "00011111111111111111111111111111111111111111111111111111111111111111111111111110",
    kBlackRow, kBlackRow, kBlackRow, kBlackRow, kBlackRow, kBlackRow, kBlackRow, kBlackRow,
    kBlackRow, kBlackRow, kBlackRow, kBlackRow, kBlackRow, kBlackRow, kBlackRow, kBlackRow,
    kBlackRow, kBlackRow, kBlackRow, kBlackRow, kBlackRow, kBlackRow, kBlackRow,
    "77777777777777777777777777777777777777777777777777777777777777777777777777777770",
};

// Puts a line end after each row, the form in which the console dumps its screen. `rows` must have
// kRows entries, since the loop does not look for an end.
std::string Join(const char* const* rows) {
  std::string s;
  for (int r = 0; r < console::kRows; ++r) s += std::string(rows[r]) + "\n";
  return s;
}

// Gives a test two ways in. Run() plays the program from start to exit code with a run of its own,
// while run_ is for tests that call StartUp, RunEditMode or the exit sequence themselves and look
// at the data in between. Both use con_ and files_, so the keys and events are shared.
class RunTest : public testing::Test {
 protected:
  RunTest() { con_.SetToday({1990, 10, 15}); }

  void Keys(std::initializer_list<Input> keys) {
    for (const Input& k : keys) con_.Press(k);
  }
  // The whole run; -2 when it read past the end of the keys.
  int Run() {
    try {
      // RunProgram catches RunEnded but not ScriptExhausted, so a script that is too short comes
      // out here and cannot pass for an exit code.
      return RunProgram(con_, files_);
    } catch (const console::ScriptExhausted&) {
      return -2;
    }
  }
  // Start-up, then a look at the state before the main loop.
  void StartUpTypical() {
    usagelog::WriteFileBytes(kLogFileName, TypicalLog());
    StartUp(run_);
  }
  int Tones(int hertz) const {
    int n = 0;
    // For a tone event, `a` is the pitch in hertz and `b` the length; the comparison adds 1 for
    // each match.
    for (const auto& e : con_.EventsOf(Event::Kind::kTone)) n += e.a == hertz;
    return n;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const auto& e : con_.EventsOf(Event::Kind::kLine)) out.push_back(e.text);
    return out;
  }
  uint16_t SavedMinutes(int hour) const {
    auto b = usagelog::ReadFileBytes(kLogFileName);
    // The hours follow the 9 bytes of length and start date, two bytes each with the low one
    // first. Hour 0 is in bytes 9 and 10, where 206 and 1 give 206 + 256 = 462.
    return static_cast<uint16_t>(b[9 + 2 * hour] | b[10 + 2 * hour] << 8);
  }
  // The state the exit sequence leaves: blank cells in the default colour and the cursor back at
  // the top left.
  bool Cleared() const {
    for (const console::Cell& c : con_.cells())
      if (!(c == console::Cell{})) return false;
    return con_.cursor().column == 1 && con_.cursor().row == 1;
  }

  // Declared first, so that the directory is there before the other members and outlives them.
  usagelog::ScopedTempDir dir_;
  MemoryConsole con_;
  usagelog::FaultyFileOps files_;
  // Qualified because the fixture's own Run() hides the type's name in here.
  app::Run run_{con_, files_};
};

TEST_F(RunTest, TypicalGraphScreenCellForCell) {
  StartUpTypical();
  EXPECT_EQ(con_.Dump(), Join(kTypicalScreen));
  EXPECT_EQ(con_.DumpForeground(), Join(kTypicalForeground));
  EXPECT_EQ(con_.DumpBackground(), Join(kTypicalBackground));
  EXPECT_EQ(run_.data.day_count, 14);
  // 14 days of 60 minutes make 840, and the twenty levels of the scale share it at 42 each.
  EXPECT_EQ(run_.data.hour_capacity, 840u);
  EXPECT_EQ(run_.data.level_unit, 42u);
  EXPECT_EQ(con_.cursor().shape, console::CursorShape::kHidden);
}

TEST_F(RunTest, TypicalRunToTheEndSavesTheRaisedBar) {
  usagelog::WriteFileBytes(kLogFileName, TypicalLog());
  // F3 enters edit mode at bar 1, Right goes to hour 1 and Up raises it one level. ESC leaves, F10
  // brings up the exit question, Y saves, and the space answers the save window's wait for a key.
  Keys({kF3, kRight, kUp, kEsc, kF10, Input::Key('Y'), Input::Key(' ')});
  EXPECT_EQ(Run(), 0);
  std::vector<uint8_t> want = TypicalLog();
  // Byte 11 is the low byte of hour 1. As 42 fits in it, the high byte stays 0 and the rest of the
  // file must be unchanged.
  want[9 + 2] = 42;  // hour 1 from level 0 to level 1
  EXPECT_EQ(usagelog::ReadFileBytes(kLogFileName), want);
  EXPECT_TRUE(Cleared());
  EXPECT_EQ(con_.cursor().shape, console::CursorShape::kUnderline);
  EXPECT_EQ(con_.keys_left(), 0u);
}

// Edit mode is looked at while it waits for its next key: the script runs
// out there.
TEST_F(RunTest, EditModeScreenOnEntryAndAfterMoves) {
  // The selection starts at index 0 and goes round at both ends. Plain K and M have the codes of
  // Left and Right, so K, K, M goes 0, 23, 22, 23. The lower-case k and the function keys F1 to F3
  // must leave it where it is.
  const struct {
    const char* name;
    std::vector<Input> keys;
    int selected;  // hour index shown in light blue
  } cases[] = {
      {"entry", {}, 0},
      {"right", {kRight}, 1},
      {"left wraps to 24", {kLeft}, 23},
      {"right wraps to 1", {kLeft, kRight}, 0},
      {"plain K and M", {Input::Key('K'), Input::Key('K'), Input::Key('M')}, 23},
      {"ignored key redraws", {kRight, Input::Key('k'), kF1, kF2, kF3}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole con;
    con.SetToday({1990, 10, 15});
    app::Run run(con, files_);
    usagelog::WriteFileBytes(kLogFileName, TypicalLog());
    StartUp(run);
    for (const Input& k : c.keys) con.Press(k);
    EXPECT_THROW(RunEditMode(run), console::ScriptExhausted);
    EXPECT_EQ(con.TextAt(1, 25, 16), " ESC / F10 Quit ");
    for (int h = 0; h < 24; ++h) {
      // The selected bar is 9 on black and its label 11; the others keep the 4 and 10 of start-up.
      // Row 21 is the lowest level, which has a bar or a foot line for all hours.
      int want = h == c.selected ? 9 : 4;
      ASSERT_EQ(con.GetCell(5 + 3 * h, 21).attribute, console::Attribute(want, 0)) << "bar " << h;
      ASSERT_EQ(con.GetCell(5 + 3 * h, 23).attribute, console::Attribute(h == c.selected ? 11 : 10, 0))
          << "label " << h;
    }
    EXPECT_TRUE(con.EventsOf(Event::Kind::kTone).empty());
    EXPECT_FALSE(run.data.graph_changed);
    EXPECT_EQ(usagelog::ReadFileBytes(kLogFileName), TypicalLog()) << "F2 saved in edit mode";
  }
}

TEST_F(RunTest, LeavingEditModeRestoresColoursButKeepsTheLabel) {
  // The plain D must leave as F10 does, since it shares its code.
  for (Input leave : {kEsc, kF10, Input::Key('D')}) {
    MemoryConsole con;
    con.SetToday({1990, 10, 15});
    app::Run run(con, files_);
    usagelog::WriteFileBytes(kLogFileName, TypicalLog());
    StartUp(run);
    con.Press(kRight);
    con.Press(kRight);
    con.Press(leave);
    RunEditMode(run);
    EXPECT_EQ(con.TextAt(1, 25, 10), " F1 Help  ");
    for (int h = 0; h < 24; ++h)
      ASSERT_EQ(con.GetCell(5 + 3 * h, 21).attribute, console::Attribute(4, 0)) << "bar " << h;
    // Two steps right end at hour 2, whose label is at column 5 + 3 * 2 = 11. The bar goes back to
    // its old colour on leaving, but the label keeps the selected one.
    EXPECT_EQ(con.GetCell(11, 23).attribute, console::Attribute(11, 0)) << "label of hour 2";
  }
}

TEST_F(RunTest, StepsChangeOneLevelAndRefusalsChangeNothing) {
  // Hour 3 at level 19, hour 4 at 20, hour 1 at 0 (LevelUnit 42).
  StartUpTypical();
  // Compared as a whole record afterwards, so that a refused step which altered some other hour
  // would show too.
  const auto before = run_.data.log;
  Keys({kRight, kDown,                                   // hour 1 at 0: refused
        kRight, kRight, kRight, kUp,                     // hour 4 at 20: refused
        kEsc});
  RunEditMode(run_);
  EXPECT_EQ(Tones(100), 2);
  for (const auto& tone : con_.EventsOf(Event::Kind::kTone)) EXPECT_EQ(tone.b, 50) << "the refusal tone";
  EXPECT_EQ(run_.data.log, before);
  EXPECT_FALSE(run_.data.graph_changed);

  // Plain H and P have the codes of Up and Down. Three steps right reach hour 3, and none of the
  // changes goes past an end of the scale, so the count of refusal tones stays at 2.
  Keys({kRight, kRight, kRight, Input::Key('H'), Input::Key('P'), Input::Key('P'), kEsc});
  RunEditMode(run_);  // a new entry starts again at bar 1
  EXPECT_EQ(run_.data.log.hour_minutes[3], 18 * 42);  // 19 up to 20, down to 18
  EXPECT_TRUE(run_.data.graph_changed);
  EXPECT_EQ(Tones(100), 2);
}

// A log that cannot be opened: the missing-log window and exit 1 whatever
// the cause, and a line for standard error that says what failed: the
// system's message, or "read-only" for a file nobody may write.
TEST_F(RunTest, WhyTheLogCannotBeOpenedIsToldOnStandardError) {
#ifdef _WIN32
  const int kNoneLeft = 4;  // ERROR_TOO_MANY_OPEN_FILES
  const int kMissing = 2;   // ERROR_FILE_NOT_FOUND
#else
  const int kNoneLeft = EMFILE;
  const int kMissing = ENOENT;
#endif
  struct Case {
    const char* name;
    const char* log_name;
    int error;  // of the open at start-up
    bool read_only;
    std::string reason;  // empty: the system's message for `error`
  };
  // With no log name no file is written and no fault set, so the open fails by itself. The two
  // read-only rows set no error either: there the reason comes from the file's permissions, and
  // the expected text is given in the row.
  const Case cases[] = {
      {"no descriptor left", kLogFileName, kNoneLeft, false, ""},
      {"no descriptor left for timelog.bbs", "timelog.bbs", kNoneLeft, false, ""},
      {"denied", kLogFileName, EACCES, false, ""},
      {"missing", nullptr, kMissing, false, ""},
      {"nobody may write it", kLogFileName, 0, true, "read-only"},
      {"nobody may write timelog.bbs", "timelog.bbs", 0, true, "read-only"},
  };
  namespace fs = std::filesystem;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    usagelog::ScopedTempDir dir;
    MemoryConsole con;
    usagelog::FaultyFileOps files;
    if (c.log_name) usagelog::WriteFileBytes(c.log_name, TypicalLog());
    if (c.read_only)
      fs::permissions(c.log_name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    if (c.error && c.log_name) files.FailCall(usagelog::FileCall::kOpenReadWrite, 1, c.error);
    // Filled beforehand, so that the comparison below also shows that RunProgram replaces what the
    // caller's string held.
    std::string error_line = "untouched";
    EXPECT_EQ(RunProgram(con, files, &error_line), 1);
    // The window gives the standard name even when the file is timelog.bbs, while the error line
    // gives the name as found.
    EXPECT_EQ(con.TextAt(27, 7, 23), " TIMELOG.BBS not found!") << "the window";
    // Taken from the same file operations that the run uses, so the test does not depend on how a
    // system words its messages.
    const std::string reason = c.reason.empty() ? files.ErrorText(c.error) : c.reason;
    EXPECT_EQ(error_line, "busyplot: " + std::string(c.log_name ? c.log_name : kLogFileName) + ": " + reason + "\n");
    // Write permission comes back so that the temporary directory can be removed.
    if (c.read_only) fs::permissions(c.log_name, fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST_F(RunTest, MainLoopKeys) {
  // ESC and lower-case letters are ignored; "D" ends the loop like F10; F10
  // in edit mode only leaves edit mode.
  usagelog::WriteFileBytes(kLogFileName, TypicalLog());
  // The first three keys do nothing in the main loop. F3 enters edit mode and F10 leaves it; "="
  // has the code of F3 and enters again, so the first "D" leaves edit mode and the second ends the
  // run.
  Keys({kEsc, Input::Key('d'), Input::Key('x'), kF3, kF10, Input::Key('=') , Input::Key('D'),
        Input::Key('D')});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(con_.keys_left(), 0u);
  EXPECT_TRUE(Cleared());
  EXPECT_EQ(usagelog::ReadFileBytes(kLogFileName), TypicalLog());
  EXPECT_TRUE(con_.EventsOf(Event::Kind::kTone).empty());
}

TEST_F(RunTest, PlainCharactersActLikeTheFunctionKeys) {
  usagelog::WriteFileBytes(kLogFileName, TypicalLog());
  // "<" saves (a tone at the end), ";" opens help (closed by the next key).
  Keys({Input::Key('<'), Input::Key(' '), Input::Key(';'), Input::Key(' '), Input::Key('D')});
  EXPECT_EQ(Run(), 0);
  // The 500 hertz tone belongs to a finished save, so one tone means that "<" saved once and that
  // no other key here did.
  EXPECT_EQ(Tones(500), 1);
  EXPECT_EQ(con_.keys_left(), 0u);
}

TEST_F(RunTest, SaveThenQuitAsksNothing) {
  usagelog::WriteFileBytes(kLogFileName, TypicalLog());
  // The first F10 is used up by the save window's wait for a key, so a second one is needed to
  // quit.
  Keys({kF3, kUp, kEsc, kF2, kF10 /* at Press ANY key */, kF10});
  EXPECT_EQ(Run(), 0);
  // Hour 0 went from level 10 to 11: 420 + 42 = 462.
  EXPECT_EQ(SavedMinutes(0), 462);
  EXPECT_EQ(con_.keys_left(), 0u);
  EXPECT_TRUE(Cleared());
  // The exit question turns the mouse on, so a run without mouse events did not ask. The save by
  // F2 has left graph_changed false.
  EXPECT_TRUE(con_.EventsOf(Event::Kind::kMouse).empty()) << "the question was asked";
}

TEST_F(RunTest, UnchangedSaveGivesTheFileBack) {
  usagelog::WriteFileBytes(kLogFileName, TypicalLog());
  // Up is there to close the save window. It must not reach the graph, where it would be a change.
  Keys({kF2, kUp, kF10});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(usagelog::ReadFileBytes(kLogFileName), TypicalLog());
  EXPECT_EQ(con_.keys_left(), 0u);
}

// One way of answering the exit question and whether the changed hour must then be in the file.
struct AnswerCase {
  const char* name;
  std::vector<Input> answer;
  bool saved;
};

class ExitQuestionTest : public RunTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(ExitQuestionTest, AnswerDecidesTheSave) {
  const AnswerCase& c = GetParam();
  StartUpTypical();
  run_.data.log.hour_minutes[5] = 84;  // as a step would change it
  run_.data.hours_changed.set(5);
  // This flag is what makes RunExitSequence ask; with the minutes changed but the flag false it
  // would go straight to clearing the screen.
  run_.data.graph_changed = true;
  con_.Press(kF10);
  for (const Input& k : c.answer) con_.Press(k);
  // A save waits for one more key before its window closes. Without a save that key would stay
  // queued and fail the count below.
  if (c.saved) con_.Press(Input::Key(' '));
  RunMainLoop(run_);
  RunExitSequence(run_);
  EXPECT_EQ(con_.keys_left(), 0u);
  // 84 minutes are two levels of 42; without a save the file still has the 0 it began with.
  EXPECT_EQ(SavedMinutes(5), c.saved ? 84 : 0);
  EXPECT_TRUE(Cleared());
  EXPECT_EQ(con_.cursor().shape, console::CursorShape::kUnderline);
}

// The field starts at Y, so Enter, ESC and a left click all accept a save. After Del, Enter means
// no. The 7 is not taken as an answer, and the question waits for the n that follows.
const AnswerCase kAnswers[] = {
    {"Y", {Input::Key('Y')}, true},
    {"LowerY", {Input::Key('y')}, true},
    {"N", {Input::Key('N')}, false},
    {"Enter", {kEnter}, true},
    {"Esc", {kEsc}, true},
    {"DelThenEnter", {kDel, kEnter}, false},
    {"BeepThenN", {Input::Key('7'), Input::Key('n')}, false},
    {"LeftClick", {Input::LeftClick()}, true},
};
// The case names become part of the test names, where googletest allows letters, digits and
// underscores, and no two may be alike.
INSTANTIATE_TEST_SUITE_P(Answers, ExitQuestionTest, testing::ValuesIn(kAnswers),
                         [](const auto& info) { return info.param.name; });

TEST_F(RunTest, ExitQuestionWindowAndTheSaveWindowOverIt) {
  StartUpTypical();
  run_.data.graph_changed = true;
  // At the question: the script runs out at the field.
  EXPECT_THROW(RunExitSequence(run_), console::ScriptExhausted);
  // The frame in the code page's line characters: a corner, 27 lines and a corner make 29 columns,
  // 22 to 50.
  EXPECT_EQ(con_.TextAt(22, 4, 29), "\xDA" + std::string(27, '\xC4') + "\xBF");
  EXPECT_EQ(con_.TextAt(22, 5, 29), "\xB3 Graph is changed, SAVE ? Y\xB3");
  EXPECT_EQ(con_.GetCell(24, 5).attribute, console::Attribute(14, 4));
  EXPECT_EQ(con_.GetCell(49, 5).attribute, console::Attribute(0, 7));
  // The cursor waits on the one-character answer field, just inside the right edge of the frame.
  EXPECT_EQ(con_.cursor(), (console::Cursor{49, 5, console::CursorShape::kUnderline, false}));
  // The shadow falls to the left and below: column 21 is one left of the window, and row 7 one
  // under its last row.
  EXPECT_EQ(con_.GetCell(21, 7).character, 0xDB) << "shadow";
  EXPECT_EQ(con_.GetCell(21, 7).attribute, console::Attribute(8, 0));
  EXPECT_TRUE(con_.mouse_enabled());

  // Answered Y: the save window over it, then both gone.
  MemoryConsole con;
  con.SetToday({1990, 10, 15});
  app::Run run(con, files_);
  StartUp(run);
  run.data.graph_changed = true;
  con.Press(Input::Key('Y'));
  EXPECT_THROW(RunExitSequence(run), console::ScriptExhausted);  // at "Press ANY key"
  // The save window opens while the question is still open, so both are on the stack. The question
  // is closed after SaveUsageLog returns.
  EXPECT_EQ(run.windows.stack.size(), 2u);
  EXPECT_EQ(con.TextAt(22, 5, 3), "\xB3 G") << "question still beside the save window";
  EXPECT_EQ(con.TextAt(27, 7, 22), "Now saving TIMELOG.BBS");
  // The answer ends the question's use of the mouse and cursor, so neither is on while the save
  // window waits.
  EXPECT_FALSE(con.mouse_enabled());
  EXPECT_EQ(con.cursor().shape, console::CursorShape::kHidden);
}

TEST_F(RunTest, CappedValuesAloneAskNothing) {
  auto bytes = TypicalLog();
  // Hour 6 starts at byte 9 + 12 = 21; both bytes at 0xFF make the largest value a word can hold,
  // far over the 840 that 14 days allow.
  bytes[9 + 2 * 6] = 0xFF, bytes[10 + 2 * 6] = 0xFF;  // hour 6: 65535 minutes
  usagelog::WriteFileBytes(kLogFileName, bytes);
  Keys({kF10});
  EXPECT_EQ(Run(), 0);
  // Start-up cuts the value in memory, but this does not count as a change of the graph, so
  // quitting asks nothing and the file keeps 65535.
  EXPECT_EQ(usagelog::ReadFileBytes(kLogFileName), bytes) << "capped values were saved";
  EXPECT_TRUE(con_.EventsOf(Event::Kind::kMouse).empty());
}

TEST_F(RunTest, CappedMarkShowsAndTheCutValueIsSavedWithF2) {
  auto bytes = TypicalLog();
  bytes[9 + 2 * 6] = 0xFF, bytes[10 + 2 * 6] = 0xFF;
  usagelog::WriteFileBytes(kLogFileName, bytes);
  StartUp(run_);
  // The mark on the status line tells that some value was cut, while graph_changed stays false.
  EXPECT_EQ(con_.GetCell(55, 25).character, '*');
  EXPECT_FALSE(run_.data.graph_changed);
  Keys({kF2, kEnter});
  SaveUsageLog(run_);
  // An explicit save writes the value as cut: 14 * 60 = 840 in place of 65535.
  EXPECT_EQ(SavedMinutes(6), 840);
}

TEST_F(RunTest, MissingLogDrawsTheWindowOverTheOldScreen) {
  console::Screen old;
  // A letter and colour that the graph does not use, so that a cell still holding them has not
  // been drawn on.
  for (int i = 0; i < console::kCells; ++i) old[i] = console::Cell{'o', 0x1E};
  con_.SetScreen(old);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(con_.EventsOf(Event::Kind::kBell).size(), 1u);
  EXPECT_EQ(con_.TextAt(27, 7, 23), " TIMELOG.BBS not found!");
  // Columns 23 and 53 are outside the window on both sides and must show the old screen.
  EXPECT_EQ(con_.GetCell(23, 8), (console::Cell{'o', 0x1E}));
  EXPECT_EQ(con_.GetCell(53, 8), (console::Cell{'o', 0x1E}));
  EXPECT_EQ(con_.GetCell(1, 1), (console::Cell{'o', 0x1E})) << "nothing is cleared";
  EXPECT_TRUE(Lines().empty());
}

TEST_F(RunTest, ShortLogStopsBeforeAnythingIsDrawn) {
  console::Screen old;
  for (int i = 0; i < console::kCells; ++i) old[i] = console::Cell{'o', 0x1E};
  con_.SetScreen(old);
  auto bytes = TypicalLog();
  // One byte short of the 71 that make a record.
  bytes.resize(70);
  usagelog::WriteFileBytes(kLogFileName, bytes);
  EXPECT_EQ(Run(), 100);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Runtime error 100 at 0001:0000."});
  // Row 1 is left out because the error line is written there.
  for (int r = 2; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(con_.GetCell(c, r), (console::Cell{'o', 0x1E}));
  EXPECT_EQ(usagelog::ReadFileBytes(kLogFileName), bytes);
}

// Ctrl-Break has to end the run from any place that reads a key, leaving the screen as it was but
// for the ^C and saving nothing, even when a bar has been raised.
TEST_F(RunTest, CtrlBreakAtAKeyReadEndsWith255) {
  const struct {
    const char* name;
    std::vector<Input> keys;
    int column, row;  // the cursor at the read
  } cases[] = {
      {"main loop", {}, 1, 1},
      {"edit mode", {kF3, kUp}, 1, 1},
      {"help window", {kF1}, 1, 1},
      {"save window", {kF2}, 1, 1},
      {"exit question", {kF3, kUp, kEsc, kF10}, 49, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryConsole con;
    con.SetToday({1990, 10, 15});
    usagelog::WriteFileBytes(kLogFileName, TypicalLog());
    for (const Input& k : c.keys) con.Press(k);
    con.Press(Input::Break());
    con.Press(kF10);  // waiting behind the break: discarded
    EXPECT_EQ(RunProgram(con, files_), 255);
    auto lines = con.EventsOf(Event::Kind::kLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "^C");
    EXPECT_EQ(con.keys_left(), 0u);
    EXPECT_EQ(con.TextAt(c.column, c.row, 2), "^C") << "written at the cursor";
    // The title's words start at column 7, clear of a ^C written in columns 1 and 2.
    EXPECT_EQ(con.TextAt(7, 1, 10), "Percentage") << "the screen is not cleared";
    EXPECT_EQ(usagelog::ReadFileBytes(kLogFileName), TypicalLog());
  }
}

// Ctrl-Break empties the keyboard buffer as it is pressed: F3 and Right
// waiting when it comes never act; pressed after they were read, it finds
// edit mode and bar 2 chosen.
TEST_F(RunTest, CtrlBreakDiscardsTheKeysWaitingBeforeIt) {
  // Plays timed keys in a fresh run and returns characters and both colours as one string, so that
  // two scripts can be compared by all that they left on the screen.
  const auto screen_after = [this](std::initializer_list<std::pair<long, Input>> keys) {
    MemoryConsole con;
    con.SetToday({1990, 10, 15});
    usagelog::WriteFileBytes(kLogFileName, TypicalLog());
    for (const auto& [at_ms, key] : keys) con.PressAt(at_ms, key);
    EXPECT_EQ(RunProgram(con, files_), 255);
    EXPECT_EQ(con.keys_left(), 0u);
    return con.Dump() + con.DumpForeground() + con.DumpBackground();
  };
  // The measure for the others: a break with nothing typed before it.
  const std::string break_alone = screen_after({{0, Input::Break()}});
  EXPECT_EQ(screen_after({{0, kF3}, {0, kRight}, {0, Input::Break()}}), break_alone);
  EXPECT_EQ(screen_after({{0, kF3}, {0, kRight}, {0, Input::Break()}, {0, kF10}}), break_alone);
  // At 500 ms the run has already read F3 and Right, so the break comes too late to discard them
  // and the screen must differ.
  EXPECT_NE(screen_after({{0, kF3}, {0, kRight}, {500, Input::Break()}}), break_alone);
}

}  // namespace
}  // namespace app

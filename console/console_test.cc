// The key reading every console shares, on the memory console.
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/keys.h"
#include "testing/memory_console.h"

namespace console {
namespace {

TEST(ConsoleTest, ReadWholeKeySkipsClicksAndGivesExtendedKeysWhole) {
  MemoryConsole con;
  con.Press(Input::LeftClick());
  con.Press(Input::Extended(keys::kF1));
  con.Press(Input::RightClick());
  con.Press(Input::Key(';'));  // the character of F1's scan code
  con.Press(Input::Key('x'));
  EXPECT_EQ(con.ReadWholeKey(), Input::Extended(keys::kF1));
  EXPECT_EQ(con.ReadWholeKey(), Input::Key(';'));
  EXPECT_EQ(con.ReadWholeKey(), Input::Key('x'));
  EXPECT_EQ(con.keys_left(), 0u);
}

TEST(ConsoleTest, CtrlBreakAtAWholeKeyReadEndsTheRun) {
  MemoryConsole con;
  con.Press(Input::LeftClick());
  con.Press(Input::Break());
  con.Press(Input::Extended(keys::kF10));  // behind the break: discarded
  try {
    con.ReadWholeKey();
    ADD_FAILURE() << "Ctrl-Break did not end the run";
  } catch (const RunEnded& end) {
    EXPECT_EQ(end.exit_code, 255);
  }
  EXPECT_EQ(con.keys_left(), 0u);
  const auto lines = con.EventsOf(MemoryConsole::Event::Kind::kLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "^C");
}

// The change handler runs at key reads and key tests, once for all the
// changes noted since it last ran, before the key that follows them is
// given; without a handler a change is no input at all.
TEST(ConsoleTest, ChangesRunTheHandlerBeforeTheNextKey) {
  MemoryConsole con;
  std::vector<std::string> seen;
  con.SetChangeHandler([&] { seen.push_back("change"); });
  std::string board = "old";
  con.ChangeAt(-1, [&] { board = "new"; });
  con.Press(Input::Key('a'));
  EXPECT_EQ(con.ReadWholeKey(), Input::Key('a'));
  EXPECT_EQ(seen, std::vector<std::string>{"change"});
  EXPECT_EQ(board, "new");

  // Two changes during a wait: one run of the handler, at the next test.
  seen.clear();
  con.ChangeAt(10, [] {});
  con.ChangeAt(20, [] {});
  con.PressAt(500, Input::Key('b'));
  con.Wait(100);
  EXPECT_TRUE(seen.empty()) << "a wait runs no handler";
  EXPECT_FALSE(con.KeyPressed());
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(con.ReadWholeKey(), Input::Key('b'));
  EXPECT_EQ(seen.size(), 1u);

  // A change after a Ctrl-Break is not taken: the break ends the run first.
  seen.clear();
  con.Press(Input::Break());
  con.ChangeAt(-1, [] {});
  EXPECT_THROW(con.ReadWholeKey(), RunEnded);
  EXPECT_TRUE(seen.empty());

  MemoryConsole plain;
  plain.ChangeAt(-1, [] {});
  plain.Press(Input::Key('c'));
  EXPECT_EQ(plain.ReadWholeKey(), Input::Key('c'));
}

}  // namespace
}  // namespace console

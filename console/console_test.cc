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

}  // namespace
}  // namespace console

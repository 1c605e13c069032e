#include "display/help.h"

#include <gtest/gtest.h>

#include <sstream>

#include "console/keys.h"
#include "testing/memory_console.h"
#include "screen/window.h"

namespace display {
namespace {

using console::Input;
using console::MemoryConsole;
using Event = MemoryConsole::Event;

class HelpTest : public testing::Test {
 protected:
  HelpTest() {
    console::Screen s;
    for (int i = 0; i < console::kCells; ++i)
      s[i] = console::Cell{static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(i % 7)};
    con_.SetScreen(s);
  }
  MemoryConsole con_;
  screen::Windows windows_;
};

// Looks at the window while it blinks: the script has run out at the key
// read, or the window is seen through the key test.
class PeekingConsole : public MemoryConsole {
 public:
  std::string seen_dump, seen_fg;
  int peeks = 0;

 protected:
  bool InputWaiting() override {
    if (peeks++ == 0) {
      seen_dump = Dump();
      seen_fg = DumpForeground();
    }
    return MemoryConsole::InputWaiting();
  }
};

TEST_F(HelpTest, WindowTextsAtTheirPlaces) {
  PeekingConsole con;
  screen::Windows windows;
  con.Press(Input::Key('x'));
  ShowHelpWindow(con, windows);
  std::istringstream rows(con.seen_dump);
  std::vector<std::string> row;
  for (std::string line; std::getline(rows, line);) row.push_back(line);
  ASSERT_EQ(row.size(), 25u);
  EXPECT_NE(row[2].find("┌─────────────────────────┤ HELP ├"), std::string::npos);
  const struct {
    int row;
    const char* text;
  } lines[] = {
      {5, "│         BUSYPLOT v1.0 by the busyplot developers          │"},
      {6, "│                  released 26-09-1990                      │"},
      {8, "│   With this little proggie you can view and change the    │"},
      {9, "│   usage graph from RA, Qbbs & Sbbs.                       │"},
      {11, "│   When you are in editting mode, you can select the bar   │"},
      {12, "│   you want to edit with the left and right cursor keys.   │"},
      {13, "│   With the up and down cursor keys you can control the    │"},
      {14, "│   the value of the bar....                                │"},
      {16, "│   Well, that's it. Simple hu ?                            │"},
      {18, "│            Made with care by the busyplot team            │"},
      {19, "└───────────────────────────────────────────────────────────┘"},
  };
  for (const auto& l : lines)
    EXPECT_NE(row[l.row - 1].find(l.text), std::string::npos) << "row " << l.row << ": " << row[l.row - 1];
  // Yellow texts, cyan frame, before any blinking.
  std::istringstream fg(con.seen_fg);
  std::vector<std::string> f;
  for (std::string line; std::getline(fg, line);) f.push_back(line);
  EXPECT_EQ(f[4].substr(11, 48), std::string(48, 'E'));
  EXPECT_EQ(f[17].substr(11, 46), std::string(46, 'E')) << "a key was waiting: no blink";
  EXPECT_EQ(f[2].substr(9, 61), std::string(61, '3'));
  EXPECT_EQ(f[19].substr(8, 60), std::string(60, '8'));
  EXPECT_TRUE(con.EventsOf(Event::Kind::kWait).empty());
}

TEST_F(HelpTest, WaitingKeyClosesAtOnceAndEveryCellComesBack) {
  const console::Screen before = con_.cells();
  con_.Press(Input::Extended(console::keys::kF10));  // F10: closes the window, nothing more
  con_.Press(Input::Key('q'));
  ShowHelpWindow(con_, windows_);
  EXPECT_EQ(con_.cells(), before);
  EXPECT_EQ(con_.now_ms(), 0);
  EXPECT_EQ(con_.keys_left(), 1u) << "both codes of the extended key are consumed";
}

TEST_F(HelpTest, BlinksWhiteAndCyanAndTestsForAKeyOncePerCycle) {
  // A key pressed at 250 ms, inside the second cycle, is seen at 400 ms.
  con_.PressAt(250, Input::Key(' '));
  ShowHelpWindow(con_, windows_);
  EXPECT_EQ(con_.now_ms(), 400);
  auto waits = con_.EventsOf(Event::Kind::kWait);
  ASSERT_EQ(waits.size(), 4u);
  for (const auto& w : waits) EXPECT_EQ(w.a, 100);
  EXPECT_EQ(con_.keys_left(), 0u);
}

TEST_F(HelpTest, ClosingLineColoursDuringTheCycle) {
  // Colour of the closing line at each wait: white, then cyan.
  class Watching : public MemoryConsole {
   public:
    std::vector<int> colours;
    void Wait(int ms) override {
      colours.push_back(GetCell(23, 18).attribute & 15);
      MemoryConsole::Wait(ms);
    }
  } con;
  screen::Windows windows;
  con.PressAt(150, Input::Key(' '));
  ShowHelpWindow(con, windows);
  EXPECT_EQ(con.colours, (std::vector<int>{15, 3}));
}

// What the terminal is sent: the closing line is presented yellow only when
// a key was waiting and the window closes at once; otherwise it is first
// presented white, never yellow and at once again white.
TEST_F(HelpTest, ClosingLineIsPresentedOnceOnOpening) {
  class Presenting : public MemoryConsole {
   public:
    std::vector<int> colours;  // of the closing line, at each flush
    void Flush() override { colours.push_back(GetCell(23, 18).attribute & 15); }
    void Wait(int ms) override {
      Flush();  // as the terminal does
      MemoryConsole::Wait(ms);
    }
  };
  const struct {
    const char* name;
    int key_at_ms;
    int first_colour;
  } cases[] = {
      {"a key waiting", 0, 14},
      {"a key in the first cycle", 150, 15},
  };
  for (const auto& c : cases) {
    Presenting con;
    screen::Windows windows;
    con.PressAt(c.key_at_ms, Input::Key(' '));
    ShowHelpWindow(con, windows);
    ASSERT_FALSE(con.colours.empty()) << c.name;
    EXPECT_EQ(con.colours.front(), c.first_colour) << c.name;
  }
}

TEST_F(HelpTest, NoKeyEverComingEndsTheScriptInsteadOfHanging) {
  EXPECT_THROW(ShowHelpWindow(con_, windows_), console::ScriptExhausted);
}

}  // namespace
}  // namespace display

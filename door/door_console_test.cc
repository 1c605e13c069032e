/*
 * Runs the door console against a scripted caller on a virtual clock, so limits of many minutes
 * are tested at once and the time of an end can be compared exactly. What the caller sends goes in
 * through the link's reads, and what the console draws collects as bytes; the tests look at these
 * and at the console's own cells. The link's size and script are set before the console is made,
 * because its constructor may already read and write. Where the closing output matters, the
 * console lives in an inner block, so its destructor has written before the check.
 */
#include "door/door_console.h"

#include <gtest/gtest.h>

#include <deque>
#include <cctype>
#include <cstdlib>
#include <string>

#include "console/exit_status.h"
#include "console/keys.h"

namespace door {
namespace {

using console::Input;
using console::RunEnded;

// A caller's link on a virtual clock: what the caller sends, each at its
// time, then a hang-up or silence; what is written is kept. A caller that
// stops reading takes nothing and lets every write wait out its time.
class FakeLink : public DoorLink {
 public:
  // Times are absolute and must be in rising order, since Read looks just at the front.
  struct Arrival {
    int64_t at_ms;
    std::string bytes;  // empty: the caller hangs up
  };
  std::deque<Arrival> arrivals;
  std::string written;
  bool reading = true;
  int rows = 0, columns = 0;
  int64_t now = 0;

  // Jumps the clock to the next arrival if that lies within the timeout: from 0 with 1000 ms,
  // bytes due at 40 come at 40, while bytes due at 5000 give a timeout at 1000. An arrival already
  // overdue does not turn the clock back.
  Outcome Read(std::string& bytes, int timeout_ms) override {
    if (!arrivals.empty() && (timeout_ms < 0 || arrivals.front().at_ms <= now + timeout_ms)) {
      now = std::max(now, arrivals.front().at_ms);
      const std::string came = arrivals.front().bytes;
      arrivals.pop_front();
      if (came.empty()) return Outcome::kHangUp;
      bytes += came;
      return Outcome::kDone;
    }
    if (timeout_ms < 0) return Outcome::kHangUp;  // nothing will ever come
    now += timeout_ms;
    return Outcome::kTimeout;
  }
  Outcome Write(std::string_view bytes, int timeout_ms, size_t& count) override {
    if (!reading) {
      // Moves at least 1 ms even for a timeout of 0, so a loop that writes until a deadline gets
      // there.
      now += std::max(timeout_ms, 1);
      return Outcome::kTimeout;
    }
    written += bytes;
    // Adds to `count` rather than setting it, because the console passes its running total.
    count += bytes.size();
    return Outcome::kDone;
  }
  int EndingStatus() override { return 0; }
  int Rows() override { return rows; }
  int Columns() override { return columns; }
  int64_t NowMs() override { return now; }
  console::Date Today() override { return {1990, 10, 15}; }
};

constexpr int64_t kMinute = 60000;

// Reads keys until the run ends; its status.
int StatusOfEnd(console::Console& con) {
  try {
    // The bound keeps a run that does not end from looping for good; the result is then -1.
    for (int n = 0; n < 1000; ++n) con.ReadWholeKey();
  } catch (const RunEnded& ended) {
    return ended.exit_code;
  }
  return -1;
}

// Trailing blanks are cut. For a blank row the search finds nothing, and npos + 1 wraps to 0,
// which gives an empty text.
std::string RowText(const console::Console& con, int row) {
  std::string text;
  for (int c = 1; c <= console::kColumns; ++c) text += static_cast<char>(con.GetCell(c, row).character);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(DoorConsoleTest, FindsTheCallersRows) {
  struct Case {
    const char* what;
    DoorSettings settings;
    int link_rows;
    std::string answer;
    int rows;
    bool probes;
  };
  DoorSettings plain;
  plain.minutes_left = 10;
  DoorSettings telnet = plain;
  telnet.telnet = true;
  DoorSettings paged = plain;
  paged.page_rows = 24;
  const Case cases[] = {
      {"the drop file's page length", paged, 30, "", 24, false},
      {"the pty's size", plain, 24, "", 24, false},
      {"the probe's answer", plain, 0, "\x1b[24;80R", 24, true},
      {"the probe unanswered", plain, 0, "", 25, true},
      {"NAWS on telnet", telnet, 0, std::string("\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0", 12),
       24, true},
      {"the probe on telnet", telnet, 0, "\x1b[50;132R", 50, true},
  };
  for (const Case& c : cases) {
    FakeLink link;
    link.rows = c.link_rows;
    link.columns = c.link_rows ? 80 : 0;
    // At 40 ms the answer falls within the probe's second, while the q at 5000 falls outside it.
    // The unanswered probe therefore runs out and leaves 25 rows.
    if (!c.answer.empty()) link.arrivals.push_back({40, c.answer});
    link.arrivals.push_back({5000, "q"});
    DoorConsole con(link, c.settings);
    EXPECT_EQ(con.rows(), c.rows) << c.what;
    // A size known without asking must not cost a probe, so the request is looked for in both
    // directions.
    EXPECT_EQ(link.written.find("\x1b[6n") != std::string::npos, c.probes) << c.what;
    // The answer is no key: the caller's q is the first.
    EXPECT_EQ(con.ReadWholeKey(), Input::Key('q')) << c.what;
  }
}

// Each case has one limit that comes first. In the idle case the key at 90000 ms moves the end to
// 90000 + 120000 = 210000, well before the 60 minutes are over; in the first case 3 minutes of
// time end before the idle limit, which the key has put off to minute 6.
TEST(DoorConsoleTest, TheClockEndsTheRunWithALineTheCallerSees) {
  struct Case {
    const char* what;
    int minutes_left, idle_minutes;
    std::deque<FakeLink::Arrival> keys;
    int status;
    int64_t ends_at;
    std::string line;
  };
  const Case cases[] = {
      {"time left", 3, 5, {{kMinute, "x"}}, console::kExitDoorTimeUp, 3 * kMinute,
       DoorConsole::TimeUpLine()},
      {"no time left", 0, 5, {}, console::kExitDoorTimeUp, 0, DoorConsole::TimeUpLine()},
      {"idle, a key puts it off", 60, 2, {{90000, "x"}}, console::kExitDoorIdle, 90000 + 2 * kMinute,
       DoorConsole::IdleLine(2)},
      {"no idle limit", 4, 0, {}, console::kExitDoorTimeUp, 4 * kMinute, DoorConsole::TimeUpLine()},
      // Some 28 days: more milliseconds than a 32-bit long (Windows') holds.
      {"a long time left", 40000, 2, {}, console::kExitDoorIdle, 2 * kMinute, DoorConsole::IdleLine(2)},
  };
  for (const Case& c : cases) {
    FakeLink link;
    // A known size avoids the probe, which would otherwise move the clock before the run begins.
    link.rows = 25, link.columns = 80;
    link.arrivals = c.keys;
    DoorSettings settings;
    settings.minutes_left = c.minutes_left;
    settings.idle_limit_minutes = c.idle_minutes;
    {
      DoorConsole con(link, settings);
      con.ClearScreen();
      EXPECT_EQ(StatusOfEnd(con), c.status) << c.what;
      // Checked while the console still lives, before its destructor writes.
      EXPECT_EQ(link.now, c.ends_at) << c.what;
      EXPECT_EQ(RowText(con, 1), c.line) << c.what;
    }
    EXPECT_NE(link.written.find(c.line), std::string::npos) << c.what << ": the line was sent";
  }
}

TEST(DoorConsoleTest, AHangUpEndsTheRunWritingNothingMore) {
  FakeLink link;
  link.rows = 25, link.columns = 80;
  // The arrival without bytes is the hang-up at 200 ms.
  link.arrivals = {{100, "x"}, {200, ""}};
  DoorSettings settings;
  settings.minutes_left = 10;
  {
    DoorConsole con(link, settings);
    con.ClearScreen();
    con.SetCell(1, 1, {'A', 0x1E});
    EXPECT_EQ(con.ReadWholeKey(), Input::Key('x'));
    EXPECT_EQ(StatusOfEnd(con), console::kExitHangUp);
    EXPECT_EQ(link.now, 200);
    // Emptied after the hang-up, so the final check sees just what the later drawing and the
    // destructor would send.
    link.written.clear();
    con.SetCell(2, 1, {'B', 0x1E});
    con.ClearScreen();
  }
  EXPECT_EQ(link.written, "") << "nothing after the hang-up, not even the end's drawing";
}

TEST(DoorConsoleTest, AWindowSizeToldLaterIsDrawnAtOnce) {
  FakeLink link;
  DoorSettings settings;
  settings.telnet = true;
  settings.minutes_left = 10;
  // The length 6 is given because the text holds zero bytes, at which a plain C string would end.
  const auto naws = [](char rows) { return std::string("\xff\xfa\x1f\x00\x50\x00", 6) + rows + "\xff\xf0"; };
  // The first size answers the constructor. The second comes while ReadWholeKey waits, and the q a
  // second later lets that call return.
  link.arrivals = {{40, naws(25)}, {1000, naws(24)}, {2000, "q"}};
  DoorConsole con(link, settings);
  ASSERT_EQ(con.rows(), 25);
  con.ClearScreen();
  con.SetCell(1, console::kRows, {'K', 0x07});  // the key line
  con.Flush();
  // A K found from here on must come from the redraw, not from the Flush above.
  link.written.clear();
  EXPECT_EQ(con.ReadWholeKey(), Input::Key('q'));
  EXPECT_EQ(con.rows(), 24);
  // Drawn before the next key: the key line on row 24.
  EXPECT_NE(link.written.find("\x1b[24"), std::string::npos) << link.written;
  EXPECT_NE(link.written.find('K'), std::string::npos) << link.written;
}

TEST(DoorConsoleTest, ACallerThatStopsReadingDoesNotHoldTheEnd) {
  FakeLink link;
  link.rows = 25, link.columns = 80;
  DoorSettings settings;
  settings.minutes_left = 10;
  settings.idle_limit_minutes = 1;
  {
    DoorConsole con(link, settings);
    // Set after construction, so the caller goes silent during the run and not while the rows are
    // being found.
    link.reading = false;
    con.ClearScreen();
    con.SetCell(1, 1, {'A', 0x1E});
    EXPECT_EQ(StatusOfEnd(con), console::kExitDoorIdle);
  }
  // The closing line and the destructor's drawing may each wait up to a second after the idle
  // limit at 60000 ms; 3000 ms leave room for both.
  EXPECT_LE(link.now, kMinute + 3000) << "the end waited at most about a second more";
}

TEST(DoorConsoleTest, TelnetCommandsAreNoKeysAndCtrlCLeaves) {
  FakeLink link;
  link.rows = 25, link.columns = 80;
  DoorSettings settings;
  settings.telnet = true;
  // Given rows mean no probe, so the script holds nothing but the caller's own input.
  settings.page_rows = 25;
  settings.minutes_left = 10;
  // The literal is split before "a" because a hex escape takes in as many hex digits as follow,
  // and "a" is one. The CR ends this arrival and its NUL begins the next, so the pair must be
  // known as one Enter across two reads. That second text needs its length, 6, as it starts with
  // the NUL.
  link.arrivals = {{10, "\xff\xfd\x01\xff\xfb\x03" "a\r"},
                   {20, std::string("\0\x1b[A\xff\xf1", 6)},
                   {30, "\x03"}};
  DoorConsole con(link, settings);
  EXPECT_EQ(con.ReadWholeKey(), Input::Key('a'));
  EXPECT_EQ(con.ReadWholeKey(), Input::Key(console::keys::kEnter));
  EXPECT_EQ(con.ReadWholeKey(), Input::Extended(console::keys::kUp));
  // This q is the Ctrl-C, which Decode has turned into a key.
  EXPECT_EQ(con.ReadWholeKey(), Input::Key('q'));
}

// What a caller's terminal is sent: code page 437 bytes and the ANSI-BBS
// sequences, nothing else, with colours or (ASCII) without.
TEST(DoorConsoleTest, SendsOnlyAnsiBbsSequences) {
  for (bool ascii : {false, true}) {
    FakeLink link;
    // Answers the probe with 25 rows, so the whole screen is drawn.
    link.arrivals = {{10, "\x1b[25;80R"}, {1000, "q"}};
    DoorSettings settings;
    settings.ascii = ascii;
    settings.minutes_left = 10;
    {
      DoorConsole con(link, settings);
      con.ClearScreen();
      // Characters run from 8 (row 1, column 1) to 255 (row 25, column 80), so control codes and
      // the upper half are both on the screen; attributes run from 9 to 225.
      for (int row = 1; row <= console::kRows; ++row)
        for (int column = 1; column <= console::kColumns; ++column)
          con.SetCell(column, row, {static_cast<uint8_t>(row * 7 + column), static_cast<uint8_t>(row * 9)});
      con.ReadWholeKey();
    }
    // Every ESC starts CSI, digits and ";" (or "?25"), then one of the
    // finals ANSI-BBS knows; colours are SGR 30..37 and 40..47.
    const std::string& out = link.written;
    bool coloured = false;
    for (size_t i = 0; i < out.size(); ++i) {
      const unsigned char c = out[i];
      if (c != 0x1b) {
        EXPECT_TRUE(c >= 0x20 || c == '\r' || c == '\n' || c == '\b') << int(c);
        // In ASCII mode the box and block characters of the upper half must have been replaced.
        if (ascii) {
          EXPECT_LT(c, 0x80);
        }
        continue;
      }
      ASSERT_LT(i + 2, out.size());
      ASSERT_EQ(out[i + 1], '[') << out.substr(i, 8);
      size_t j = i + 2;
      const bool mode = out[j] == '?';
      if (mode) ++j;
      const size_t params = j;
      while (j < out.size() && (std::isdigit(static_cast<unsigned char>(out[j])) || out[j] == ';')) ++j;
      ASSERT_LT(j, out.size());
      const std::string numbers = out.substr(params, j - params);
      if (mode) {
        EXPECT_TRUE(numbers == "25" && (out[j] == 'h' || out[j] == 'l')) << out.substr(i, 8);
      } else {
        EXPECT_NE(std::string("ABCDHJKmn").find(out[j]), std::string::npos) << out.substr(i, 8);
      }
      if (out[j] == 'm') {
        // Steps from one number to the next: in "0;37;44" atoi stops at the ";", giving 0, 37 and
        // 44. With no further ";" k becomes the size and the loop ends.
        for (size_t k = 0; k < numbers.size(); k = numbers.find(';', k) == std::string::npos
                                                        ? numbers.size()
                                                        : numbers.find(';', k) + 1) {
          const int n = std::atoi(numbers.c_str() + k);
          if ((n >= 30 && n <= 37) || (n >= 40 && n <= 47)) coloured = true;
        }
      }
      // Goes on after the final letter, so the sequence's own characters are not checked as text.
      i = j;
    }
    // Colours must appear in one mode and be absent in the other, which also shows that the scan
    // did find sequences.
    EXPECT_EQ(coloured, !ascii) << (ascii ? "ascii" : "ansi");
  }
}

}  // namespace
}  // namespace door

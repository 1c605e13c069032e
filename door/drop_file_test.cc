/*
 * Runs ReadDropFile over two tables of texts built in memory: files it must accept, with the
 * fields read compared one by one, and files it must refuse, with part of the message and the link
 * flag compared. No file is opened, since a path only supplies the name that picks the kind. Lines
 * fills the unset lines with "x", which is no number, so a reader that took a number from the
 * wrong line would fail its case.
 */
#include "door/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace door {
namespace {

// `count` lines "x", with the given lines (1-based) set, joined by `end`.
std::string Lines(int count, const std::vector<std::pair<int, std::string>>& set,
                  const std::string& end = "\r\n") {
  std::vector<std::string> lines(static_cast<size_t>(count), "x");
  // `n` must lie in 1 to `count`, as the index is not checked; a line given twice keeps the later
  // text.
  for (const auto& [n, text] : set) lines[static_cast<size_t>(n - 1)] = text;
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

struct Good {
  const char* what;
  const char* name;
  std::string text;
  Link link;
  long socket;
  int minutes;
  bool ansi;
  std::optional<int> rows;
};

TEST(DropFileTest, ReadsEachKindInAnyCaseAndLineEnd) {
  // In the 31-line case the Ctrl-Z follows the last LF. Were it kept, it would make a 32nd line
  // and the file would be refused. The same case has page length 0, which must come out as no rows
  // at all.
  const Good cases[] = {
      {"DOOR32.SYS on telnet", "DOOR32.SYS",
       Lines(11, {{1, "2"}, {2, "7"}, {9, "45"}, {10, "1"}, {11, "3"}}), Link::kTelnet, 7, 45, true,
       std::nullopt},
      {"door32.sys, local, ASCII, LF", "/bbs/node1/door32.sys",
       Lines(11, {{1, "0"}, {2, "0"}, {9, " 12 "}, {10, "0"}}, "\n"), Link::kStandardIo, -1, 12,
       false, std::nullopt},
      {"DOOR.SYS, 52 lines", "DOOR.SYS", Lines(52, {{19, "30"}, {20, "GR"}, {21, "24"}}),
       Link::kStandardIo, -1, 30, true, 24},
      {"Door.Sys, 31 lines, NG, LF, Ctrl-Z", "Door.Sys",
       Lines(31, {{19, "5"}, {20, "ng"}, {21, "0"}}, "\n") + "\x1a", Link::kStandardIo, -1, 5,
       false, std::nullopt},
      {"DORINFO1.DEF", "dorinfo1.def", Lines(13, {{10, "1"}, {12, "60"}}), Link::kStandardIo, -1,
       60, true, std::nullopt},
      {"DORINFO2.DEF, graphics 0", "DORINFO2.DEF", Lines(13, {{10, "0"}, {12, "1"}}),
       Link::kStandardIo, -1, 1, false, std::nullopt},
  };
  for (const Good& c : cases) {
    const DropFileReading r = ReadDropFile(c.name, c.text);
    // An EXPECT that fails lets the loop go on, so one run shows the other broken fields and cases
    // too; `what` tells them apart.
    EXPECT_EQ(r.refusal, "") << c.what;
    EXPECT_EQ(r.file.link, c.link) << c.what;
    EXPECT_EQ(r.file.socket, c.socket) << c.what;
    EXPECT_EQ(r.file.minutes_left, c.minutes) << c.what;
    EXPECT_EQ(r.file.ansi, c.ansi) << c.what;
    EXPECT_EQ(r.file.page_rows, c.rows) << c.what;
  }
}

struct Bad {
  const char* what;
  const char* name;
  std::string text;
  const char* says;  // part of the refusal
  bool link_refused;
};

TEST(DropFileTest, RefusesDamagedFilesAndLinksItCannotServe) {
  const Bad cases[] = {
      {"another name", "CHAIN.TXT", Lines(11, {}), "not a drop file", false},
      {"empty", "DOOR32.SYS", "", "0 lines, not the 11", false},
      {"too short", "DOOR32.SYS", Lines(10, {{1, "2"}}), "10 lines", false},
      {"no link type", "DOOR32.SYS", Lines(11, {{1, "telnet"}}), "line 1 (the link type)", false},
      {"minutes not a number", "DOOR32.SYS", Lines(11, {{1, "2"}, {2, "5"}, {9, "-3"}, {10, "1"}}),
       "line 9 (minutes left)", false},
      {"a serial port", "DOOR32.SYS", Lines(11, {{1, "1"}, {2, "1"}, {9, "9"}, {10, "1"}}),
       "serial", true},
      {"an unknown link", "DOOR32.SYS", Lines(11, {{1, "7"}, {2, "1"}, {9, "9"}, {10, "1"}}),
       "link type 7", true},
      {"DOOR.SYS of 40 lines", "DOOR.SYS", Lines(40, {{19, "5"}, {20, "GR"}, {21, "25"}}),
       "40 lines", false},
      {"DOOR.SYS graphics", "DOOR.SYS", Lines(52, {{19, "5"}, {20, "RIP"}, {21, "25"}}),
       "line 20 (graphics)", false},
      {"DOOR.SYS page length", "DOOR.SYS", Lines(52, {{19, "5"}, {20, "GR"}, {21, ""}}),
       "line 21 (the page length)", false},
      {"DORINFO1.DEF short", "DORINFO1.DEF", Lines(11, {{10, "1"}}), "11 lines", false},
      {"binary", "DORINFO1.DEF", std::string(300, '\xdb'), "1 line", false},
  };
  for (const Bad& c : cases) {
    const DropFileReading r = ReadDropFile(c.name, c.text);
    EXPECT_NE(r.refusal.find(c.says), std::string::npos) << c.what << ": " << r.refusal;
    EXPECT_EQ(r.link_refused, c.link_refused) << c.what;
  }
}

}  // namespace
}  // namespace door

// Drawing of the graph screen and its bars.
#include "display/graph.h"

#include "screen/window.h"
#include "usagelog/scale.h"
#include "usagelog/text.h"
#include "usagelog/usage_log.h"

namespace display {

using screen::PutText;
using usagelog::FirstChars;
using usagelog::LastChars;

namespace {

// Four leading blanks and a step of three columns put label i at BarColumn(i), under its own bar,
// so the two spacings must change together.
constexpr char kHourLabels[] =
    "    12 01 02 03 04 05 06 07 08 09 10 11 12 01 02 03 04 05 06 07 08 09 10 11";

// A bar is two columns wide with a blank after it: index 0 covers columns 5 and 6, index 23 covers
// 74 and 75.
int BarColumn(int index) { return 5 + 3 * index; }

// Nothing for a log that is whole.
const char* FileNotice(usagelog::FileState state) {
  switch (state) {
    case usagelog::FileState::kShort: return kShortNotice;
    case usagelog::FileState::kGone: return kGoneNotice;
    case usagelog::FileState::kNotTheLog: return kNotTheLogNotice;
    case usagelog::FileState::kWhole:
    case usagelog::FileState::kUnsettled: break;
  }
  return nullptr;
}

void DrawFileNotice(console::Console& con, const usagelog::LogData& data) {
  const char* notice = FileNotice(data.file_state);
  if (notice == nullptr) return;
  std::string text = notice;
  // The padding makes a 21-character notice cover column 78 too, where the last character of the
  // maker's mark would otherwise still show.
  text.resize(22, ' ');
  PutText(con, kNoticeColumn, 25, 4, 7, text);
}

}  // namespace

// The text is not checked: "12-31-89" gives "31-12-89", but "7" gives "7-7-7" and empty text "--".
std::string DisplayDate(const std::string& date_text) {
  return FirstChars(LastChars(date_text, 5), 2) + "-" + FirstChars(date_text, 2) + "-" +
         LastChars(date_text, 2);
}

std::string HourLabel(int hour) {
  int clock = hour % 12 == 0 ? 12 : hour % 12;
  // Built by appending: GCC 12 warns (-Wrestrict, a false alarm) about
  // "literal" + std::string when inlined in a Release build.
  std::string label(clock < 10 ? "0" : "");
  label += usagelog::DecimalText(clock);
  return label;
}

void DrawTitleLine(console::Console& con, const usagelog::LogData& data) {
  // The heading's trailing blanks run to column 79 and wipe older dates and counts, so it has to
  // be written before them.
  PutText(con, 4, 1, 14, 1,
          "   Percentage of hourly system usage for" + std::string(36, ' '));
  PutText(con, 45, 1, 14, 1, DisplayDate(usagelog::LogStartText(data.log)));
  PutText(con, 54, 1, 14, 1, "to");
  PutText(con, 57, 1, 14, 1, DisplayDate(data.today));
  std::string days("(");
  days += usagelog::DecimalText(data.day_count);
  days += " days)";
  PutText(con, 66, 1, 14, 1, days);
}

void DrawGraphFrame(console::Console& con, const usagelog::LogData& data) {
  // This wipes the bars and row 25 as well, so both have to be drawn again afterwards.
  con.ClearScreen();
  DrawTitleLine(con, data);
  for (int r = 2; r <= 21; ++r) {
    // The labels fall from 100 in row 2 to 5 in row 21; the padding below relies on none being
    // longer than three characters.
    std::string label = usagelog::DecimalText(100 - 5 * (r - 2));
    std::string padded(3 - label.size(), ' ');
    padded += label;
    PutText(con, 1, r, 10, 0, padded);
    PutText(con, 4, r, 2, 0, std::string(1, screen::kVertical));
  }
  PutText(con, 1, 22, 2, 0,
          std::string("   ") + screen::kBottomLeft + std::string(71, screen::kHorizontal));
  PutText(con, 1, 23, 10, 0, kHourLabels);
  PutText(con, 1, 24, 11, 0, "    Midnight                            Noon ");
}

void DrawStatusLine(console::Console& con, const usagelog::LogData& data) {
  std::string line = " F1 Help   F2 Save   F3 Edit   F10 Quit";
  line += std::string(60 - line.size(), ' ');
  // 60 + 18 + 1 characters fill columns 1 to 79, replacing any earlier "*" or notice; those two go
  // on top, so they come after.
  PutText(con, 1, 25, 0, 7, line + kMakersMark + " ");
  if (data.values_capped) PutText(con, 55, 25, 0, 7, "*");
  DrawFileNotice(con, data);
}

void DrawCallerStatusLine(console::Console& con, const usagelog::LogData& data) {
  std::string line = " Q / ESC / F10 Back to the board";
  line += std::string(60 - line.size(), ' ');
  PutText(con, 1, 25, 0, 7, line + kMakersMark + " ");
  if (data.values_capped) PutText(con, 55, 25, 0, 7, "*");
}

// Unlike the other status lines, this one shows no "*" when values were capped.
void DrawEditStatusLine(console::Console& con, const usagelog::LogData& data) {
  std::string line = " ESC / F10 Quit";
  line += std::string(60 - line.size(), ' ');
  PutText(con, 1, 25, 0, 7, line + kMakersMark + " ");
  DrawFileNotice(con, data);
}

void DrawBar(console::Console& con, const usagelog::LogData& data, int index, int colour) {
  const int x = BarColumn(index);
  const int level = usagelog::BarLevel(data, index);
  const std::string filled(2, screen::kFullBlock);
  for (int r = 2; r <= 21; ++r) {
    // Row 21 needs level 1, row 20 level 2, and so on up to row 3 at 19. Row 2 fills at exactly
    // 20, so a higher level leaves it blank.
    bool fill = r == 2 ? level == 20 : level >= 22 - r;
    PutText(con, x, r, colour, 0, fill ? filled : "  ");
  }
  // The loop has just blanked row 21, so the mark of an empty bar must follow it.
  if (level < 1) PutText(con, x, 21, colour, 0, "__");
}

void HighlightHourLabel(console::Console& con, int index) {
  // Rewriting the whole row first takes the highlight off the label that had it before.
  PutText(con, 1, 23, 10, 0, kHourLabels);
  PutText(con, BarColumn(index), 23, 11, 0, HourLabel(index));
}

}  // namespace display

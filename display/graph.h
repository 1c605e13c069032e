// The graph screen: frame, title, axes, labels, status lines, the 24 bars
// and the highlighted hour label. Rows: 1 title, 2..21 bars, 22 axis,
// 23 hour labels, 24 captions, 25 status line.
#ifndef BUSYPLOT_DISPLAY_GRAPH_H_
#define BUSYPLOT_DISPLAY_GRAPH_H_

#include <string>

#include "console/console.h"
#include "usagelog/log_data.h"

namespace display {

// 18 characters; a blank follows it in column 79.
constexpr char kMakersMark[] = "busyplot team 2026";
static_assert(sizeof kMakersMark - 1 == 18);
// What a save would do, on the status lines of a run that follows the log
// while the log is not whole: columns 57 to 78, over the maker's mark.
constexpr int kNoticeColumn = 57;
constexpr char kGoneNotice[] = "Gone: F2 makes it anew";
constexpr char kShortNotice[] = "Cut short: F2 rewrites";
constexpr char kNotTheLogNotice[] = "No log: F2 would fail";
static_assert(sizeof kGoneNotice - 1 <= 22 && sizeof kShortNotice - 1 <= 22 &&
              sizeof kNotTheLogNotice - 1 <= 22);
constexpr int kBarColour = 4;          // red
constexpr int kSelectedBarColour = 9;  // light blue

// A MM-DD-YY date text shown day first, cut by position from its ends.
std::string DisplayDate(const std::string& date_text);
// The two-character label of an hour index on the 12-hour clock.
std::string HourLabel(int hour);

// Clears the screen and draws rows 1 to 24.
void DrawGraphFrame(console::Console& con, const usagelog::LogData& data);
// Row 1: the heading, both dates and the day count.
void DrawTitleLine(console::Console& con, const usagelog::LogData& data);
// Row 25, with the notice of a log that is not whole.
void DrawStatusLine(console::Console& con, const usagelog::LogData& data);
void DrawEditStatusLine(console::Console& con, const usagelog::LogData& data);
// The status line a board's caller sees (--door): the keys that leave, the
// only thing a caller can do; "*" where values were cut, as on the other.
void DrawCallerStatusLine(console::Console& con, const usagelog::LogData& data);
// Draws every row of one hour's bar at its current level.
void DrawBar(console::Console& con, const usagelog::LogData& data, int index, int colour);
// Redraws the hour-label row with one hour's label in light cyan.
void HighlightHourLabel(console::Console& con, int index);

}  // namespace display

#endif  // BUSYPLOT_DISPLAY_GRAPH_H_

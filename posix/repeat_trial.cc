/*
 * Builds the bytes of a REP trial, judges the cursor reports they bring back and caps the result
 * for a multiplexer; the trial's order, ASCII glyph and then line glyph, is what gives reports[0]
 * and reports[1] their meaning.
 */
#include "posix/repeat_trial.h"

#include <algorithm>

namespace posix {

using terminal::RepeatGlyphs;
using terminal::TerminalCell;

namespace {

// U+2500, the PC's 0xC4: a glyph of three bytes, which tmux (3.3) does not
// repeat though it repeats ASCII.
constexpr char kLineGlyph[] = "\xe2\x94\x80";
constexpr char kRepeatOnceThenReport[] = "\x1b[1b\x1b[6n";

std::string MoveTo(TerminalCell place) {
  return "\x1b[" + std::to_string(place.row) + ";" + std::to_string(place.column) + "H";
}

bool Repeated(const terminal::CursorReport& report, TerminalCell place) {
  return report.row == place.row && report.column == place.column + 2;
}

}  // namespace

std::string RepeatTrial(TerminalCell place) {
  return MoveTo(place) + "x" + kRepeatOnceThenReport + MoveTo(place) + kLineGlyph +
         kRepeatOnceThenReport;
}

RepeatGlyphs RepeatSeen(const std::vector<terminal::CursorReport>& reports, TerminalCell place) {
  // An ASCII glyph that did not repeat gives kNone, even if the line glyph did.
  if (reports.size() != kRepeatTrialReports || !Repeated(reports[0], place)) return RepeatGlyphs::kNone;
  return Repeated(reports[1], place) ? RepeatGlyphs::kAny : RepeatGlyphs::kAscii;
}

terminal::Capabilities WithinMultiplexers(terminal::Capabilities caps, bool in_screen, bool in_tmux) {
  if (in_screen) {
    caps.background_erase = false;
    caps.repeat = RepeatGlyphs::kNone;
  }
  // Relies on RepeatGlyphs rising from kNone through kAscii to kAny, so kNone is not raised here.
  if (in_tmux) caps.repeat = std::min(caps.repeat, RepeatGlyphs::kAscii);
  return caps;
}

}  // namespace posix

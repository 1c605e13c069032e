// Which terminal shortcuts to use: those the terminal's entry names, cut to
// what a multiplexer in between honours, and REP only as far as the
// terminal was seen to repeat glyphs in a trial at start. Many terminals run
// under a TERM that claims more than they have (mosh and JetBrains' terminal
// under xterm's, urxvt or GNU screen started with TERM=xterm-256color).
#ifndef BUSYPLOT_POSIX_REPEAT_TRIAL_H_
#define BUSYPLOT_POSIX_REPEAT_TRIAL_H_

#include <string>
#include <vector>

#include "terminal/frame_writer.h"
#include "terminal/key_decoder.h"

namespace posix {

// The cursor position reports a trial asks for.
inline constexpr int kRepeatTrialReports = 2;

// The trial at `place` (two cells the next frame overwrites, and a column
// beyond them): an ASCII glyph, REP once, a cursor position report; then a
// line glyph in UTF-8, REP once, a report. Where REP repeated the glyph, the
// cursor stands two columns on. The cursor is left where the trial ended.
std::string RepeatTrial(terminal::TerminalCell place);

// Which glyphs REP repeats, as the reports that came for a trial at `place`
// show it; none where a report is missing or says anything else.
terminal::RepeatGlyphs RepeatSeen(const std::vector<terminal::CursorReport>& reports,
                                  terminal::TerminalCell place);

// Inside GNU screen (`in_screen`, STY set) or tmux (`in_tmux`, TMUX set),
// the multiplexer's own capabilities hold whatever the entry says: screen
// has ECH but neither background-colour erase nor REP; tmux (3.3) has all
// three, its REP for ASCII glyphs only.
terminal::Capabilities WithinMultiplexers(terminal::Capabilities caps, bool in_screen, bool in_tmux);

}  // namespace posix

#endif  // BUSYPLOT_POSIX_REPEAT_TRIAL_H_

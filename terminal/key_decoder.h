// Terminal input bytes to the PC's keys: the escape sequences of the common
// terminals (xterm, rxvt, tmux, screen, the Linux console), mouse reports,
// and UTF-8 characters as their code page 437 codes. A pure function: the
// terminal console reads the bytes, tests feed it strings.
#ifndef BUSYPLOT_TERMINAL_KEY_DECODER_H_
#define BUSYPLOT_TERMINAL_KEY_DECODER_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace terminal {

struct DecoderOptions {
  // A byte above 127 is its code page 437 code (a code page 437 terminal);
  // otherwise such bytes are UTF-8.
  bool cp437_bytes = false;
  // ESC P starts a device control string, the form of the terminal's reply
  // to a query, read up to its ESC \ (else ESC P is Alt-P).
  bool expect_replies = false;
};

// Where a terminal told its cursor stood (1-based).
struct CursorReport {
  int row = 0;
  int column = 0;
};

// What came besides keys, for the terminal console to act on.
struct TerminalEvents {
  int cursor_style = -1;           // the DECSCUSR number a DECRQSS reply told
  bool device_attributes = false;  // a primary device attributes reply came
  bool status_report = false;      // a device status reply ("ready") came
  bool repaint = false;            // Ctrl-L: repaint the whole screen
  int mouse_down = -1;             // the last button report: 1 a press, 0 a release
  // Cursor position reports still awaited, which the caller sets: while
  // above 0, CSI row ; column R is such a report and no key (xterm's Ctrl-F3
  // has the same form, CSI 1 ; 5 R). Each report lowers it, and a device
  // attributes reply, which a terminal sends after the answers to every
  // question asked before it, ends the wait.
  int cursor_reports_awaited = 0;
  std::vector<CursorReport> cursor_reports;  // the reports that came, in order
};

// Decodes as many whole keys from the front of `bytes` as it can, appends
// them to `out`, and returns how many bytes they took (dropped sequences
// included). A sequence cut short at the end is left for the caller to keep
// until more bytes come; when `idle` (no byte came for the lone-ESC wait) it
// is settled instead: a lone ESC is the ESC key, anything else is dropped.
// Terminal replies, Ctrl-L and button reports are noted in `events`.
size_t DecodeKeys(std::string_view bytes, bool idle, std::vector<console::Input>& out,
                  const DecoderOptions& options = {}, TerminalEvents* events = nullptr);

}  // namespace terminal

#endif  // BUSYPLOT_TERMINAL_KEY_DECODER_H_

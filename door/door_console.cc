// The door console. Every wait is bounded by the caller's time and the
// idle limit; a wait that reaches one ends the run.
#include "door/door_console.h"

#include <algorithm>
#include <vector>

#include "console/exit_status.h"
#include "console/keys.h"

namespace door {

using console::Input;
using console::RunEnded;
namespace {

// A lone ESC waits this long for the rest of a key: a caller's link may be
// slow and its bytes come in bursts.
constexpr int kEscapeWaitMs = 300;
// How long the cursor-position probe (or the window size asked of telnet)
// is waited for.
constexpr int kProbeWaitMs = 1000;
// Row and column 255 lie past the edges of a usual screen, so the cursor stops in the far corner;
// the request that follows has the terminal report that place in the form TakeCursorReport looks
// for.
constexpr char kProbe[] = "\x1b[255;255H\x1b[6n";
// The longest the end waits for a caller that has stopped reading.
constexpr int kGiveBackWaitMs = 1000;
constexpr int64_t kMinuteMs = 60000;

}  // namespace

// Tries the text after one ESC [ after another until a full report fits, then cuts out just that
// report, so keys typed around it survive: "x", ESC "[24;80R", "y" gives row 24, column 80 and
// leaves "xy". Without a match `bytes` is unchanged, so a report split over two reads is found
// once the rest has come.
bool TakeCursorReport(std::string& bytes, int& row, int& column) {
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    size_t i = at + 2;
    int numbers[2] = {0, 0};
    int n = 0;
    bool digits = false;
    // Looks at no more than ten characters after ESC [ before the R; "24;80" takes five.
    for (; i < bytes.size() && i < at + 12; ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        // A caller may send any digits: a size beyond 9999 is held there.
        numbers[n] = std::min(numbers[n] * 10 + (c - '0'), 9999);
        digits = true;
      } else if (c == ';' && n == 0 && digits) {
        // Clearing `digits` makes the column need a digit of its own. A second ";" or one with no
        // row before it goes to the break, and the text is no report.
        n = 1, digits = false;
      } else {
        break;
      }
    }
    if (i < bytes.size() && bytes[i] == 'R' && n == 1 && digits) {
      row = numbers[0], column = numbers[1];
      bytes.erase(at, i + 1 - at);
      return true;
    }
  }
  return false;
}

std::string DoorConsole::TimeUpLine() { return "Your time is up: back to the board."; }

std::string DoorConsole::IdleLine(int minutes) {
  return "No key for " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") +
         ": back to the board.";
}

DoorConsole::DoorConsole(DoorLink& link, const DoorSettings& settings)
    : link_(link),
      settings_(settings),
      writer_(cells_, console::kColumns, console::kRows,
              settings.ascii ? terminal::Charset::kAscii : terminal::Charset::kCp437) {
  // An ANSI-BBS terminal erases in the current colours and wraps at once.
  terminal::Capabilities caps;
  caps.background_erase = true;
  caps.wraps_at_once = true;
  writer_.SetCapabilities(caps);
  writer_.SetColours(!settings.ascii);
  decoder_options_.cp437_bytes = true;
  cursor_ = console::Cursor{1, 1, console::CursorShape::kUnderline, false};
  const int64_t now = link_.NowMs();
  // kMinuteMs is 64 bits wide and so is the product: 40000 minutes are 2400000000 ms, more than a
  // 32-bit int holds. A negative time left counts as none.
  time_up_ms_ = now + std::max(settings.minutes_left, 0) * kMinuteMs;
  last_key_ms_ = last_byte_ms_ = now;
  // Must run while `starting_` is still true, or a caller with no minutes left would end the run
  // inside the constructor. A hang-up still throws from here, and then the destructor does not
  // run.
  FindRows();
  writer_.Resize(columns_, rows_);
  starting_ = false;
}

// Setting `ending_` first keeps the time limits from throwing out of the destructor. WriteBounded
// notes a hang-up in `hung_up_` and gives up instead of throwing.
DoorConsole::~DoorConsole() {
  ending_ = true;
  if (hung_up_) return;
  std::string bytes = writer_.Finish(cells_, cursor_);
  if (!writer_.CursorShown()) bytes += "\x1b[?25h";
  WriteBounded(bytes);
}

// Sources that need no waiting are tried first. If nothing answers the probe in time, rows_ and
// columns_ keep their defaults.
void DoorConsole::FindRows() {
  if (settings_.page_rows) {
    rows_ = *settings_.page_rows;
    return;
  }
  if (!settings_.telnet && link_.Rows() > 0) {
    rows_ = link_.Rows();
    if (link_.Columns() > 0) columns_ = link_.Columns();
    return;
  }
  // Asked together: the window size of telnet, and where a cursor sent to
  // the far corner stops.
  if (settings_.telnet) WriteAll(std::string(kAskWindowSize), /*escaped=*/false);
  WriteAll(kProbe);
  const int64_t deadline = link_.NowMs() + kProbeWaitMs;
  int row = 0, column = 0;
  // One read may bring half an answer or a key typed early. Such bytes stay in `unread_`, and the
  // loop looks again after another read, with what is left of the same second.
  for (;;) {
    if (telnet_.rows() > 0) {
      rows_ = telnet_.rows();
      if (telnet_.columns() > 0) columns_ = telnet_.columns();
      return;
    }
    // The report is already cut out when its numbers are tested, so one with a zero in it is
    // dropped and the wait goes on.
    if (TakeCursorReport(unread_, row, column) && row > 0 && column > 0) {
      rows_ = row, columns_ = column;
      return;
    }
    const int64_t left = deadline - link_.NowMs();
    if (left <= 0 || !ReadInto(static_cast<int>(left))) return;
  }
}

// True means that something happened, which may be a new window size without any bytes, so callers
// must look at the keys again rather than count on one.
bool DoorConsole::ReadInto(int timeout_ms) {
  std::string bytes;
  switch (link_.Read(bytes, timeout_ms)) {
    case DoorLink::Outcome::kDone: {
      const int rows = rows_, columns = columns_;
      TakeBytes(bytes);
      // A window size telnet told anew is drawn at once, as a pty's is.
      if (!starting_ && (rows_ != rows || columns_ != columns)) Flush();
      return true;
    }
    case DoorLink::Outcome::kTimeout:
      return false;
    case DoorLink::Outcome::kHangUp:
      // HungUp and EndBySignal both throw, so control does not run on into the case below.
      HungUp();
    case DoorLink::Outcome::kEnding:
      EndBySignal();
    case DoorLink::Outcome::kResized:
      // A page length from the drop file outranks the link's size, so a resize then changes
      // nothing.
      if (!settings_.page_rows && link_.Rows() > 0) {
        rows_ = link_.Rows();
        if (link_.Columns() > 0) columns_ = link_.Columns();
        writer_.Resize(columns_, rows_);
        Flush();
      }
      return true;
  }
  return false;
}

// Notes the time even if the bytes hold no key, as the wait after a lone ESC counts from the last
// byte.
void DoorConsole::TakeBytes(const std::string& bytes) {
  if (bytes.empty()) return;
  last_byte_ms_ = link_.NowMs();
  const int rows_told = telnet_.rows();
  if (settings_.telnet) {
    telnet_.Filter(bytes, unread_);
  } else {
    unread_ += bytes;
  }
  // A window size told later, as the caller's window changes.
  if (settings_.telnet && telnet_.rows() != rows_told && telnet_.rows() > 0 &&
      !settings_.page_rows && !ending_) {
    rows_ = telnet_.rows();
    if (telnet_.columns() > 0) columns_ = telnet_.columns();
    writer_.Resize(columns_, rows_);
  }
}

// DecodeKeys tells how many bytes it used up; those are erased, and the start of an unfinished key
// stays for the next call. With `idle` set the decoder is told that no more is coming, so a lone
// ESC can be settled.
void DoorConsole::Decode(bool idle) {
  std::vector<Input> decoded;
  unread_.erase(0, terminal::DecodeKeys(unread_, idle, decoded, decoder_options_));
  for (Input& in : decoded) {
    // A caller's Ctrl-C leaves the door as Q does: it is no Ctrl-Break of
    // the board's own console.
    if (in.kind == Input::Kind::kBreak) in = Input::Key('q');
    if (in.kind == Input::Kind::kKey) keys_.push_back(in);
  }
  // Half a key does not put off the idle limit, but decoded input that is not queued does.
  if (!decoded.empty()) last_key_ms_ = link_.NowMs();
}

// With 10 minutes of time, an idle limit of 5 and the last key a minute ago, the result is the
// smaller of 600000 and 240000; a cap of 1000 would make it 1000.
int DoorConsole::UntilLimit(int cap) const {
  const int64_t now = link_.NowMs();
  int64_t until = time_up_ms_ - now;
  if (settings_.idle_limit_minutes > 0)
    until = std::min(until, last_key_ms_ + settings_.idle_limit_minutes * kMinuteMs - now);
  if (cap >= 0) until = std::min<int64_t>(until, cap);
  // A limit already passed gives 0. A day at most fits an int, and a longer wait goes on because
  // the callers loop.
  return static_cast<int>(std::clamp<int64_t>(until, 0, 24 * 60 * kMinuteMs));
}

// The caller's time is tested first, so its line wins when both limits have been reached.
void DoorConsole::EndIfTimeUp() {
  if (ending_ || starting_) return;
  const int64_t now = link_.NowMs();
  if (now >= time_up_ms_) EndWithLine(TimeUpLine(), console::kExitDoorTimeUp);
  if (settings_.idle_limit_minutes > 0 &&
      now >= last_key_ms_ + settings_.idle_limit_minutes * kMinuteMs)
    EndWithLine(IdleLine(settings_.idle_limit_minutes), console::kExitDoorIdle);
}

// `ending_` must be set before the line is written: EmitLine then takes the bounded way, while
// WriteAll would test the same reached limit and come back here.
void DoorConsole::EndWithLine(const std::string& line, int status) {
  ending_ = true;
  ClearScreen();
  WriteLine(line);
  throw RunEnded{status};
}

// Keys already queued are handed out before the limits are tested.
Input DoorConsole::NextInput() {
  for (;;) {
    if (!keys_.empty()) {
      const Input next = keys_.front();
      keys_.pop_front();
      return next;
    }
    EndIfTimeUp();
    int timeout = UntilLimit(-1);
    bool settles = false;
    if (!unread_.empty()) {
      const int escape_left =
          std::max(0, static_cast<int>(last_byte_ms_ + kEscapeWaitMs - link_.NowMs()));
      // An ESC that came 100 ms ago has 200 ms left. If a limit comes sooner, `settles` stays
      // false and the next round ends the run instead of decoding.
      if (escape_left <= timeout) timeout = escape_left, settles = true;
    }
    if (!ReadInto(timeout)) {
      if (settles) Decode(true);
      continue;
    }
    Decode(false);
  }
}

// Does not wait: it reads with a timeout of 0 and settles a lone ESC only once its 300 ms are
// over.
bool DoorConsole::InputWaiting() {
  EndIfTimeUp();
  if (!keys_.empty()) return true;
  if (ReadInto(0)) Decode(false);
  if (keys_.empty() && !unread_.empty() && link_.NowMs() - last_byte_ms_ >= kEscapeWaitMs)
    Decode(true);
  return !keys_.empty();
}

// The unfinished key goes too, or its first bytes would join the next key.
void DoorConsole::DiscardInput() {
  unread_.clear();
  keys_.clear();
}

void DoorConsole::Flush() { WriteAll(writer_.Render(cells_, cursor_)); }

// A key does not cut the wait short: in a wait of 100 ms, one at 30 ms is queued and the loop
// waits the other 70.
void DoorConsole::Wait(int milliseconds) {
  Flush();
  const int64_t end = link_.NowMs() + std::max(milliseconds, 0);
  for (int64_t left = milliseconds; left > 0; left = end - link_.NowMs()) {
    EndIfTimeUp();
    if (ReadInto(UntilLimit(static_cast<int>(left)))) Decode(false);
  }
}

// Makes no sound but takes the tone's time, so the pace stays the same.
void DoorConsole::Tone(int, int milliseconds) { Wait(milliseconds); }

void DoorConsole::EmitLine(const std::string&, const console::Cursor&) {
  std::string bytes = writer_.Render(cells_, cursor_, /*place_hidden_cursor=*/true);
  if (ending_) {
    WriteBounded(bytes);
  } else {
    WriteAll(bytes);
  }
}

// Escaping comes before the loop, so `written` counts escaped bytes and a partial write resumes at
// the right place. A timeout just goes round again, where EndIfTimeUp decides.
void DoorConsole::WriteAll(const std::string& plain, bool escaped) {
  if (ending_) {
    WriteBounded(plain);
    return;
  }
  const std::string bytes = settings_.telnet && escaped ? TelnetEscaped(plain) : plain;
  size_t written = 0;
  while (written < bytes.size()) {
    EndIfTimeUp();
    const std::string_view rest = std::string_view(bytes).substr(written);
    switch (link_.Write(rest, UntilLimit(-1), written)) {
      case DoorLink::Outcome::kHangUp:
        HungUp();
      case DoorLink::Outcome::kEnding:
        EndBySignal();
      default:
        break;
    }
  }
}

// Gives up at the first timeout or after a second in all. A signal does not throw here; the loop
// tries again until the deadline.
void DoorConsole::WriteBounded(const std::string& plain) {
  if (hung_up_ || plain.empty()) return;
  const std::string bytes = settings_.telnet ? TelnetEscaped(plain) : plain;
  const int64_t deadline = link_.NowMs() + kGiveBackWaitMs;
  size_t written = 0;
  while (written < bytes.size()) {
    const int64_t left = deadline - link_.NowMs();
    if (left <= 0) return;
    const DoorLink::Outcome outcome =
        link_.Write(std::string_view(bytes).substr(written), static_cast<int>(left), written);
    if (outcome == DoorLink::Outcome::kHangUp) {
      hung_up_ = true;
      return;
    }
    if (outcome == DoorLink::Outcome::kTimeout) return;
  }
}

void DoorConsole::HungUp() {
  hung_up_ = true;
  throw RunEnded{console::kExitHangUp};
}

void DoorConsole::EndBySignal() {
  const int status = link_.EndingStatus();
  // The board hangs up with SIGHUP: the caller has gone.
  if (status == console::kExitHangUp) hung_up_ = true;
  // Without a status from the link the run ends as a hang-up.
  throw RunEnded{status != 0 ? status : console::kExitHangUp};
}

}  // namespace door

// The console of a door: the graph for a board's caller over the link the
// drop file names. The frame writer draws in code page 437 with ANSI-BBS
// sequences only (or plain ASCII without colour), the key decoder reads
// the caller's keys, telnet is spoken on a socket; the caller's time and an
// idle limit end the run with a line the caller sees first, and a hang-up
// ends it writing nothing more.
#ifndef BUSYPLOT_DOOR_DOOR_CONSOLE_H_
#define BUSYPLOT_DOOR_DOOR_CONSOLE_H_

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "console/console.h"
#include "door/door_link.h"
#include "door/telnet.h"
#include "terminal/frame_writer.h"
#include "terminal/key_decoder.h"

namespace door {

struct DoorSettings {
  bool telnet = false;            // the link is a telnet socket
  bool ascii = false;             // plain ASCII, no colour (no ANSI emulation)
  std::optional<int> page_rows;   // the rows the drop file gives
  int minutes_left = 0;           // the caller's time, from the drop file
  int idle_limit_minutes = 5;     // no key for this long ends the run; 0: never
};

class DoorConsole : public console::Console {
 public:
  // Finds the caller's rows (the drop file's, the window size telnet
  // tells, the link's own, or the answer to a cursor-position probe; else
  // 25). Nothing is drawn yet.
  DoorConsole(DoorLink& link, const DoorSettings& settings);
  // The last drawing, the cursor shown: unless the caller has hung up,
  // written within about a second whether the caller reads or not.
  ~DoorConsole() override;
  DoorConsole(const DoorConsole&) = delete;
  DoorConsole& operator=(const DoorConsole&) = delete;

  void Flush() override;
  void Wait(int milliseconds) override;
  void Tone(int hertz, int milliseconds) override;
  void Bell() override {}
  console::Date Today() override { return link_.Today(); }
  void EnableMouse(bool) override {}

  int rows() const { return rows_; }

  // The line a run ended by the clock shows, and its status.
  static std::string TimeUpLine();
  static std::string IdleLine(int minutes);

 protected:
  console::Input NextInput() override;
  bool InputWaiting() override;
  void DiscardInput() override;
  void EmitLine(const std::string& text, const console::Cursor& line_start) override;
  void OnClear() override { writer_.Clear(); }

 private:
  void FindRows();
  // Reads what comes within `timeout_ms` into the keys; false when the
  // time ran out with nothing read. Ends the run on a hang-up or a signal.
  bool ReadInto(int timeout_ms);
  void TakeBytes(const std::string& bytes);
  void Decode(bool idle);
  // Ends the run (RunEnded) when the caller's time or the idle limit is
  // reached, after the line that says so.
  void EndIfTimeUp();
  [[noreturn]] void EndWithLine(const std::string& line, int status);
  // Milliseconds until the next limit, at most `cap` (-1: no cap).
  int UntilLimit(int cap) const;
  // Writes all of `bytes` (telnet-escaped on a socket, unless they are a
  // telnet command of the door's own), waiting while the caller takes
  // nothing, up to the next limit.
  void WriteAll(const std::string& bytes, bool escaped = true);
  // At the end: what the caller takes within about a second.
  void WriteBounded(const std::string& bytes);
  [[noreturn]] void HungUp();
  [[noreturn]] void EndBySignal();

  DoorLink& link_;
  DoorSettings settings_;
  terminal::FrameWriter writer_;
  TelnetInput telnet_;
  terminal::DecoderOptions decoder_options_;
  std::string unread_;  // bytes of a key not yet complete
  std::deque<console::Input> keys_;
  int rows_ = console::kRows, columns_ = console::kColumns;
  int64_t time_up_ms_ = 0;   // when the caller's time ends
  int64_t last_key_ms_ = 0;  // for the idle limit
  int64_t last_byte_ms_ = 0;
  bool hung_up_ = false;  // nothing more may be written
  bool ending_ = false;   // the last writes: bounded, nothing thrown
  bool starting_ = true;  // finding the rows: no limit ends the run yet
};

// Reads a cursor-position report (ESC [ row ; column R) out of `bytes`;
// false when there is none.
bool TakeCursorReport(std::string& bytes, int& row, int& column);

}  // namespace door

#endif  // BUSYPLOT_DOOR_DOOR_CONSOLE_H_

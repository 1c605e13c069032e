// The door console on any bytes a caller may send: see CheckDoor.
#include <algorithm>
#include <deque>
#include <string>

#include "console/exit_status.h"
#include "door/door_console.h"
#include "fuzz/fuzz_entries.h"

namespace fuzz {
namespace {

// A caller on a virtual clock: the input's bytes in pieces, one every
// 100 ms, then a hang-up; every byte written is kept.
class ScriptedCaller : public door::DoorLink {
 public:
  std::deque<std::string> pieces;
  std::string written;
  int64_t now = 0, next_at = 100;

  Outcome Read(std::string& bytes, int timeout_ms) override {
    if (timeout_ms >= 0 && next_at > now + timeout_ms) {
      now += timeout_ms;
      return Outcome::kTimeout;
    }
    now = std::max(now, next_at);
    next_at = now + 100;
    if (pieces.empty()) return Outcome::kHangUp;
    bytes += pieces.front();
    pieces.pop_front();
    return Outcome::kDone;
  }
  Outcome Write(std::string_view bytes, int, size_t& count) override {
    written += bytes;
    count += bytes.size();
    return Outcome::kDone;
  }
  int EndingStatus() override { return 0; }
  int Rows() override { return 0; }
  int Columns() override { return 0; }
  int64_t NowMs() override { return now; }
  console::Date Today() override { return {1990, 10, 15}; }
};

// Every ESC sent starts CSI with digits and ";" (or "?25") and one of the
// finals ANSI-BBS knows; on telnet every 255 is doubled, but for the
// door's one command, DO NAWS.
void CheckSent(const std::string& out, bool telnet) {
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = out[i];
    if (c == 0xFF && telnet) {
      if (out.compare(i, 3, door::kAskWindowSize) == 0) {
        i += 2;
        continue;
      }
      if (i + 1 >= out.size() || static_cast<unsigned char>(out[i + 1]) != 0xFF)
        throw Finding("a 255 sent alone on telnet");
      ++i;
      continue;
    }
    if (c < 0x20 && c != 0x1B && c != '\r' && c != '\n' && c != '\b')
      throw Finding("control byte " + std::to_string(c) + " sent");
    if (c != 0x1B) continue;
    size_t j = i + 1;
    if (j >= out.size() || out[j] != '[') throw Finding("ESC without [ sent");
    ++j;
    const bool mode = j < out.size() && out[j] == '?';
    if (mode) ++j;
    const size_t first = j;
    while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
    if (j >= out.size()) throw Finding("a sequence cut short");
    const std::string params = out.substr(first, j - first);
    const bool known = mode ? params == "25" && (out[j] == 'h' || out[j] == 'l')
                            : std::string("ABCDHJKmn").find(out[j]) != std::string::npos;
    if (!known) throw Finding("sequence " + out.substr(i, j + 1 - i) + " sent");
    i = j;
  }
}

}  // namespace

void CheckDoor(const uint8_t* data, size_t size) {
  if (size == 0) return;
  door::DoorSettings settings;
  settings.telnet = data[0] & 1;
  settings.ascii = data[0] & 2;
  if (data[0] & 4) settings.page_rows = 24;
  settings.minutes_left = 10;
  settings.idle_limit_minutes = (data[0] >> 3) & 3;
  ScriptedCaller caller;
  for (size_t i = 1; i < size;) {
    const size_t length = std::min<size_t>(1 + data[i] % 8, size - i - 1);
    caller.pieces.emplace_back(reinterpret_cast<const char*>(data) + i + 1, length);
    i += 1 + length;
  }
  int status = -1;
  try {
    // A hang-up while the rows are found ends the run in the constructor.
    door::DoorConsole con(caller, settings);
    con.ClearScreen();
    for (int row = 1; row <= console::kRows; ++row)
      for (int column = 1; column <= console::kColumns; ++column)
        con.SetCell(column, row, {static_cast<uint8_t>(row * 11 + column), static_cast<uint8_t>(row * 13)});
    for (int keys = 0; keys < 100000; ++keys) con.ReadWholeKey();
  } catch (const console::RunEnded& ended) {
    status = ended.exit_code;
  }
  if (status != console::kExitHangUp && status != console::kExitDoorIdle &&
      status != console::kExitDoorTimeUp)
    throw Finding("the door ended with " + std::to_string(status));
  CheckSent(caller.written, settings.telnet);
}

}  // namespace fuzz

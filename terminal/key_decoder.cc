// Terminal input to PC keys. Escape sequences are cut out whole by their
// ECMA-48 shape (CSI: parameters 0x30-0x3F, intermediates 0x20-0x2F, a final
// 0x40-0x7E) and only then looked up, so a sequence this table does not know
// (a key with modifiers, F11, a paste marker) is dropped without a byte of it
// reaching the program as a letter.
#include "terminal/key_decoder.h"

#include <cstdint>
#include <optional>

#include "console/cp437.h"
#include "console/keys.h"

namespace terminal {

using console::Input;
namespace {

using namespace console::keys;

constexpr Input Plain(uint8_t code) { return Input{Input::Kind::kKey, code, false}; }
constexpr Input Extended(uint8_t scan) { return Input{Input::Kind::kKey, scan, true}; }

// The call's options and where its events go.
struct Context {
  const DecoderOptions& options;
  TerminalEvents& events;
};

struct Sequence {
  std::string_view bytes;  // what follows the ESC
  Input input;
};

constexpr Sequence kSequences[] = {
    // Cursor keys, in both of xterm's cursor-key modes.
    {"[A", Extended(kUp)}, {"[B", Extended(kDown)},
    {"[C", Extended(kRight)}, {"[D", Extended(kLeft)},
    {"OA", Extended(kUp)}, {"OB", Extended(kDown)},
    {"OC", Extended(kRight)}, {"OD", Extended(kLeft)},
    // Home and End: xterm (H F), VT220, tmux and the Linux console (1 4),
    // rxvt (7 8).
    {"[H", Extended(kHome)}, {"OH", Extended(kHome)},
    {"[1~", Extended(kHome)}, {"[7~", Extended(kHome)},
    {"[F", Extended(kEnd)}, {"OF", Extended(kEnd)},
    {"[4~", Extended(kEnd)}, {"[8~", Extended(kEnd)},
    {"[2~", Extended(kIns)}, {"[3~", Extended(kDel)},
    // st outside keypad-application mode: Delete and Insert.
    {"[P", Extended(kDel)}, {"[4h", Extended(kIns)},
    {"[5~", Extended(kPgUp)}, {"[6~", Extended(kPgDn)},
    // Function keys: SS3 (xterm), CSI n ~ (VT220, rxvt, tmux), and the Linux
    // console's own F1..F5.
    {"OP", Extended(kF1)}, {"OQ", Extended(kF2)},
    {"OR", Extended(kF3)}, {"OS", Extended(kF4)},
    {"[11~", Extended(kF1)}, {"[12~", Extended(kF2)}, {"[13~", Extended(kF3)},
    {"[14~", Extended(kF4)}, {"[15~", Extended(kF5)},
    {"[17~", Extended(kF6)}, {"[18~", Extended(kF7)}, {"[19~", Extended(kF8)},
    {"[20~", Extended(kF9)}, {"[21~", Extended(kF10)},
    {"[[A", Extended(kF1)}, {"[[B", Extended(kF2)}, {"[[C", Extended(kF3)},
    {"[[D", Extended(kF4)}, {"[[E", Extended(kF5)},
    // The keypad in application mode, which a program before us may have
    // left on.
    {"OM", Plain('\r')}, {"Oj", Plain('*')}, {"Ok", Plain('+')},
    {"Om", Plain('-')}, {"On", Plain('.')}, {"Oo", Plain('/')},
    {"Op", Plain('0')}, {"Oq", Plain('1')}, {"Or", Plain('2')},
    {"Os", Plain('3')}, {"Ot", Plain('4')}, {"Ou", Plain('5')},
    {"Ov", Plain('6')}, {"Ow", Plain('7')}, {"Ox", Plain('8')},
    {"Oy", Plain('9')},
    // Alt-D; every other Alt-letter is dropped.
    {"d", Extended(kAltD)},
};

std::optional<Input> Lookup(std::string_view after_esc) {
  for (const Sequence& s : kSequences)
    if (s.bytes == after_esc) return s.input;
  return std::nullopt;
}

// One decoded unit: `length` bytes, giving `input` or nothing (dropped).
// A length of 0 means the bytes end before the unit does.
struct Unit {
  size_t length = 0;
  std::optional<Input> input;
};

uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }
bool InRange(uint8_t b, uint8_t low, uint8_t high) { return b >= low && b <= high; }

// The code point of the UTF-8 character at the front of `s`, if valid.
struct Utf8 {
  size_t length = 0;  // 0: cut short
  std::optional<uint32_t> code_point;
};

Utf8 DecodeUtf8(std::string_view s) {
  const uint8_t lead = At(s, 0);
  size_t more;
  uint32_t cp, min;
  if (InRange(lead, 0xC2, 0xDF)) {
    more = 1, cp = lead & 0x1Fu, min = 0x80;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    more = 2, cp = lead & 0x0Fu, min = 0x800;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    more = 3, cp = lead & 0x07u, min = 0x10000;
  } else {
    return {1, std::nullopt};
  }
  for (size_t i = 1; i <= more; ++i) {
    if (i >= s.size()) return {0, std::nullopt};
    // A broken character ends before the byte that broke it.
    if ((At(s, i) & 0xC0) != 0x80) return {i, std::nullopt};
    cp = (cp << 6) | (At(s, i) & 0x3Fu);
  }
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  if (cp < min || cp > 0x10FFFF || surrogate) return {more + 1, std::nullopt};
  return {more + 1, cp};
}

// A cursor style's number: one or two decimal digits, nothing else. A
// longer number is no style a terminal has, and is never added up.
std::optional<int> SmallNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 2) return std::nullopt;
  int value = 0;
  for (char d : digits) {
    if (d < '0' || d > '9') return std::nullopt;
    value = value * 10 + (d - '0');
  }
  return value;
}

// The number at `index` of a mouse report's "b;x;y", or -1 when it is
// missing or larger than any terminal sends.
int ParameterAt(std::string_view params, int index) {
  constexpr int kLargest = 99999;
  int value = 0;
  for (char c : params) {
    if (c == ';') {
      if (index-- == 0) return value;
      value = 0;
    } else if (c >= '0' && c <= '9' && value >= 0) {
      value = value * 10 + (c - '0');
      if (value > kLargest) value = -1;
    }
  }
  return index == 0 ? value : -1;
}

// A mouse button code (xterm's: low two bits the button, 32 motion, 64 wheel,
// 128 the extra buttons; 4, 8 and 16 are modifiers and do not matter).
std::optional<Input> MouseInput(int button, bool press, Context& c) {
  if (button >= 0 && (button & (32 | 64)) == 0) c.events.mouse_down = press ? 1 : 0;
  if (!press || button < 0 || (button & (32 | 64 | 128)) != 0) return std::nullopt;
  if ((button & 3) == 0) return Input::LeftClick();
  if ((button & 3) == 2) return Input::RightClick();
  return std::nullopt;
}

// The parameters of CSI ... R, as a cursor position report while one is
// awaited: true when they were one.
bool TakeCursorReport(std::string_view params, Context& c) {
  if (c.events.cursor_reports_awaited <= 0) return false;
  const int row = ParameterAt(params, 0), column = ParameterAt(params, 1);
  if (row <= 0 || column <= 0 || ParameterAt(params, 2) >= 0) return false;
  c.events.cursor_reports.push_back({row, column});
  --c.events.cursor_reports_awaited;
  return true;
}

// `s` starts with ESC [.
Unit DecodeCsi(std::string_view s, Context& c) {
  const size_t n = s.size();
  if (n < 3) return {};
  if (At(s, 2) == '[') {  // the Linux console's ESC [ [ A..E
    if (n < 4) return {};
    if (!InRange(At(s, 3), 0x40, 0x7E)) return {3, std::nullopt};
    return {4, Lookup(s.substr(1, 3))};
  }
  if (At(s, 2) == 'M') {  // X10 mouse report: three raw bytes of 32 + value
    if (n < 6) return {};
    const int button = At(s, 3) - 32;
    return {6, MouseInput(button, (button & 3) != 3, c)};
  }
  size_t i = 2;
  while (i < n && InRange(At(s, i), 0x30, 0x3F)) ++i;
  const size_t params_end = i;
  while (i < n && InRange(At(s, i), 0x20, 0x2F)) ++i;
  if (i == n) return {};
  const uint8_t final = At(s, i);
  // Not a sequence after all: drop what came and start again at this byte.
  if (!InRange(final, 0x40, 0x7E)) return {i, std::nullopt};
  if (At(s, 2) == '<' && (final == 'M' || final == 'm')) {  // SGR mouse report
    std::string_view params = s.substr(3, params_end - 3);
    return {i + 1, MouseInput(ParameterAt(params, 0), final == 'M', c)};
  }
  if (At(s, 2) == '?' && final == 'c') {  // primary device attributes
    c.events.device_attributes = true;
    c.events.cursor_reports_awaited = 0;
    return {i + 1, std::nullopt};
  }
  if (final == 'R' && params_end == i && TakeCursorReport(s.substr(2, i - 2), c))
    return {i + 1, std::nullopt};
  if (s.substr(2, i - 1) == "0n") {  // device status: ready
    c.events.status_report = true;
    return {i + 1, std::nullopt};
  }
  return {i + 1, Lookup(s.substr(1, i))};
}

// `s` starts with ESC O.
Unit DecodeSs3(std::string_view s) {
  size_t i = 2;
  while (i < s.size() && InRange(At(s, i), 0x30, 0x3F)) ++i;  // old modifier forms
  if (i == s.size()) return {};
  if (!InRange(At(s, i), 0x40, 0x7E)) return {i, std::nullopt};
  return {i + 1, Lookup(s.substr(1, i))};
}

// `s` starts with ESC P, a device control string: its bytes up to ESC \.
// The one read is the reply to DECRQSS for the cursor style,
// "1 $ r Ps SP q" (or "0 $ r ..." from older xterms).
Unit DecodeDcs(std::string_view s, Context& c) {
  size_t i = 2;
  while (i < s.size() && InRange(At(s, i), 0x20, 0x7E)) ++i;
  if (i == s.size() || (At(s, i) == kEsc && i + 1 == s.size())) return {};
  if (At(s, i) != kEsc || At(s, i + 1) != '\\') return {i, std::nullopt};  // broken off
  std::string_view body = s.substr(2, i - 2);
  if (body.size() > 5 && (body[0] == '0' || body[0] == '1') && body.substr(1, 2) == "$r" &&
      body.substr(body.size() - 2) == " q") {
    const std::optional<int> style = SmallNumber(body.substr(3, body.size() - 5));
    if (style) c.events.cursor_style = *style;
  }
  return {i + 2, std::nullopt};
}

Unit DecodeEscape(std::string_view s, Context& c) {
  if (s.size() < 2) return {};
  const uint8_t next = At(s, 1);
  if (next == '[') return DecodeCsi(s, c);
  if (next == 'O') return DecodeSs3(s);
  if (next == 'P' && c.options.expect_replies) return DecodeDcs(s, c);
  if (next == kEsc) {
    // ESC before a whole sequence is Alt with that key (rxvt): drop both.
    // Otherwise ESC ESC is the Escape key as GNU screen sends it (and Alt
    // with Escape, which the PC keeps to itself).
    if (s.size() < 3) return {};
    if (At(s, 2) != '[' && At(s, 2) != 'O') return {2, Plain(kEsc)};
    // GNU screen, while the mouse is reported, holds a lone ESC until the
    // terminal sends more: ESC then the status reply it was asked for is
    // the Escape key, and the reply.
    if (s.substr(1, 4) == "\x1b[0n") return {1, Plain(kEsc)};
    Unit inner = DecodeEscape(s.substr(1), c);
    if (inner.length == 0) return {};
    return {inner.length + 1, std::nullopt};
  }
  // Alt with a control key (Alt-Enter, Alt-Tab, Alt-Backspace) is no key
  // of the program's; Ctrl-Break stays Ctrl-Break.
  if (next == 0x03) return {2, Input::Break()};
  if (next < 0x20 || next == 0x7F) return {2, std::nullopt};
  if (next < 0x80) return {2, Lookup(s.substr(1, 1))};  // Alt-letter
  if (c.options.cp437_bytes) return {2, std::nullopt};
  Utf8 alt = DecodeUtf8(s.substr(1));  // Alt with a non-ASCII letter
  if (alt.length == 0) return {};
  return {alt.length + 1, std::nullopt};
}

// No-break space: the PC's code 255, which shows as a blank.
constexpr uint32_t kNoBreakSpace = 0xA0;
constexpr uint8_t kCtrlL = 0x0C;

Unit DecodeOne(std::string_view s, Context& c) {
  const uint8_t b = At(s, 0);
  switch (b) {
    case kEsc: return DecodeEscape(s, c);
    case kCtrlL:
      c.events.repaint = true;
      return {1, std::nullopt};
    case 0x03: return {1, Input::Break()};
    case '\r':
    case '\n': return {1, Plain('\r')};
    case 0x7F:
    case 0x08: return {1, Plain(8)};
    case 0x00: return {1, Extended(kCtrl2)};
    default: break;
  }
  if (b < 0x80 || c.options.cp437_bytes) return {1, Plain(b)};
  Utf8 ch = DecodeUtf8(s);
  if (ch.length == 0 || !ch.code_point) return {ch.length, std::nullopt};
  if (*ch.code_point == kNoBreakSpace) return {ch.length, Plain(0xFF)};
  const int code = console::Utf8ToCp437(*ch.code_point);
  if (code < 0) return {ch.length, std::nullopt};
  return {ch.length, Plain(static_cast<uint8_t>(code))};
}

}  // namespace

size_t DecodeKeys(std::string_view bytes, bool idle, std::vector<Input>& out,
                  const DecoderOptions& options, TerminalEvents* events) {
  TerminalEvents unused;
  Context context{options, events != nullptr ? *events : unused};
  size_t pos = 0;
  while (pos < bytes.size()) {
    std::string_view rest = bytes.substr(pos);
    Unit unit = DecodeOne(rest, context);
    if (unit.length == 0) {
      if (!idle) break;
      // Nothing more is coming: a lone ESC (or two) is the key, anything
      // else cut short is dropped.
      if (At(rest, 0) == kEsc && rest.size() == 1)
        unit = {1, Plain(kEsc)};
      else if (At(rest, 0) == kEsc && At(rest, 1) == kEsc)
        unit = {rest.size() == 2 ? 2u : 1u, Plain(kEsc)};
      else
        unit = {rest.size(), std::nullopt};
    }
    if (unit.input) out.push_back(*unit.input);
    pos += unit.length;
  }
  return pos;
}

}  // namespace terminal

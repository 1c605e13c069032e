// The key decoder fed as the terminal console feeds it: bytes arrive in
// pieces, what a call leaves undecoded waits for the next piece, and a pause
// (idle) settles whatever is still cut short. Besides the bytes as they
// are, the replies a terminal gives to the start's queries, spelled out from
// tokens of the input.
#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/key_decoder.h"
#include "console/keys.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_input.h"

namespace fuzz {
namespace {

using console::Input;

// Scan codes the decoder may give.
const std::set<int> kScanCodes(std::begin(console::keys::kScanCodes),
                               std::end(console::keys::kScanCodes));

std::string Describe(const std::vector<Input>& keys) {
  std::string out;
  for (const Input& k : keys) {
    switch (k.kind) {
      case Input::Kind::kKey: out += (k.extended ? "0," : "") + std::to_string(k.code) + " "; break;
      case Input::Kind::kLeftClick: out += "left "; break;
      case Input::Kind::kRightClick: out += "right "; break;
      case Input::Kind::kBreak: out += "break "; break;
      case Input::Kind::kFileChanged: out += "changed "; break;
    }
  }
  return out;
}

// One call on exactly `bytes`, copied to a heap block of that size, so that
// a read past the end is caught by the address sanitizer.
// The decoder's options for the check under way.
terminal::DecoderOptions g_options;

size_t Decode(const std::string& bytes, bool idle, std::vector<Input>& out,
              const std::string& where) {
  std::unique_ptr<char[]> block(new char[bytes.size() ? bytes.size() : 1]);
  bytes.copy(block.get(), bytes.size());
  const size_t before = out.size();
  terminal::TerminalEvents events;
  const size_t used = terminal::DecodeKeys(std::string_view(block.get(), bytes.size()), idle, out,
                                          g_options, &events);
  FUZZ_REQUIRE(used <= bytes.size(), where + ": took more bytes than it was given");
  if (idle) FUZZ_REQUIRE(used == bytes.size(), where + ": bytes left after a pause");
  FUZZ_REQUIRE(out.size() - before <= used, where + ": more keys than bytes taken");
  for (size_t i = before; i < out.size(); ++i) {
    const Input& k = out[i];
    switch (k.kind) {
      case Input::Kind::kKey:
        if (k.extended)
          FUZZ_REQUIRE(kScanCodes.count(k.code) == 1,
                  where + ": unknown scan code " + std::to_string(k.code));
        else  // a plain 0 would read as the prefix of an extended key
          FUZZ_REQUIRE(k.code != 0, where + ": a plain key of code 0");
        break;
      case Input::Kind::kLeftClick:
      case Input::Kind::kRightClick:
      case Input::Kind::kBreak:
        FUZZ_REQUIRE(k.code == 0 && !k.extended, where + ": a click or break with a code");
        break;
      default:
        throw Finding(where + ": an input of no kind");
    }
  }
  return used;
}

// Feeds the pieces in turn; after a piece marked idle the rest is settled.
// Returns the keys and leaves in `rest` what waits undecoded at the end.
std::vector<Input> Feed(const std::vector<std::string>& pieces, const std::vector<bool>& idle,
                        std::string& rest, const std::string& where) {
  std::vector<Input> keys;
  rest.clear();
  for (size_t i = 0; i < pieces.size(); ++i) {
    rest += pieces[i];
    rest.erase(0, Decode(rest, false, keys, where));
    if (idle[i]) {
      rest.erase(0, Decode(rest, true, keys, where));
      FUZZ_REQUIRE(rest.empty(), where + ": bytes left after a pause");
    }
  }
  return keys;
}

}  // namespace

// The input: one byte of up to 7 cuts and, in its top bits, which of the
// first 5 cuts are pauses; two bytes per cut position; the rest the bytes.
// Checked as a UTF-8 terminal's input, with a query's reply awaited, and as
// a code page 437 terminal's.
static void CheckWithOptions(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  const uint8_t header = in.Byte();
  const int cuts = header & 7;
  std::vector<size_t> positions;
  for (int i = 0; i < cuts; ++i) positions.push_back(in.Word());
  const size_t start = size < 1 + 2 * static_cast<size_t>(cuts) ? size : 1 + 2 * cuts;
  const std::string bytes(reinterpret_cast<const char*>(data) + start, size - start);
  const std::string where = "bytes " + Hex(data + start, size - start) +
                            (g_options.expect_replies ? ", a reply awaited" : "") +
                            (g_options.cp437_bytes ? ", code page 437" : "");

  std::vector<size_t> ends;
  std::vector<bool> pause;
  for (int i = 0; i < cuts; ++i) {
    ends.push_back(bytes.empty() ? 0 : positions[i] % (bytes.size() + 1));
    pause.push_back(i < 5 && (header >> (3 + i) & 1));
  }
  // Pieces in the order of their cuts; equal cuts give empty pieces.
  std::vector<size_t> order(ends);
  std::sort(order.begin(), order.end());
  std::vector<std::string> pieces;
  std::vector<bool> idle, no_pause;
  size_t from = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    pieces.push_back(bytes.substr(from, order[i] - from));
    from = order[i];
    // The pause of the cut that lies here.
    bool p = false;
    for (int j = 0; j < cuts; ++j) p = p || (ends[j] == order[i] && pause[j]);
    idle.push_back(p);
    no_pause.push_back(false);
  }
  pieces.push_back(bytes.substr(from));
  idle.push_back(true);  // the end of the input is a pause
  no_pause.push_back(false);

  // In one piece, then settled.
  std::string whole_rest;
  const std::vector<Input> whole = Feed({bytes}, {false}, whole_rest, where);
  std::vector<Input> settled = whole;
  std::string left = whole_rest;
  left.erase(0, Decode(left, true, settled, where));

  // The same call again gives the same keys.
  std::string again_rest;
  FUZZ_REQUIRE(Describe(Feed({bytes}, {false}, again_rest, where)) == Describe(whole) &&
              again_rest == whole_rest,
          where + ": two decodings of the same bytes differ");

  // In pieces without a pause: the same keys and the same bytes waiting.
  std::string piece_rest;
  const std::vector<Input> in_pieces = Feed(pieces, no_pause, piece_rest, where);
  FUZZ_REQUIRE(Describe(in_pieces) == Describe(whole) && piece_rest == whole_rest,
          where + ": in pieces gives " + Describe(in_pieces) + "(waiting " +
              Hex(reinterpret_cast<const uint8_t*>(piece_rest.data()), piece_rest.size()) +
              "), in one piece " + Describe(whole) + "(waiting " +
              Hex(reinterpret_cast<const uint8_t*>(whole_rest.data()), whole_rest.size()) + ")");

  // With pauses: everything settled; with no pause inside, the settled keys
  // of the one piece.
  std::string paused_rest;
  const std::vector<Input> paused = Feed(pieces, idle, paused_rest, where);
  FUZZ_REQUIRE(paused_rest.empty(), where + ": bytes left at the end");
  bool any_pause = false;
  for (size_t i = 0; i + 1 < idle.size(); ++i) any_pause = any_pause || idle[i];
  if (!any_pause)
    FUZZ_REQUIRE(Describe(paused) == Describe(settled),
            where + ": settled in pieces gives " + Describe(paused) + ", in one piece " +
                Describe(settled));
}

namespace {

// What a terminal sends besides typed bytes, for the fuzzer to reach: the
// replies to the start's queries and whole key sequences. In the tokens'
// pass a byte 0xF8..0xFC of the input (bytes no UTF-8 holds) stands for
// one of them, taking its details from the bytes after it.
enum Token : uint8_t {
  kCursorStyleReply = 0xF8,  // DCS 0|1 $ r digits SP q ST
  kInvalidRequestReply,      // DCS 0 $ r ST
  kDeviceAttributesReply,    // CSI ? n ; n ... c
  kStatusReply,              // CSI 0 n
  kKeySequence,              // one of kKeys
};

struct KeySequence {
  const char* bytes;
  Input input;
};
const KeySequence kKeys[] = {
    {"\x1b[A", Input::Extended(console::keys::kUp)},
    {"\x1bOD", Input::Extended(console::keys::kLeft)},
    {"\x1b[C", Input::Extended(console::keys::kRight)},
    {"\x1bOP", Input::Extended(console::keys::kF1)},
    {"\x1bOQ", Input::Extended(console::keys::kF2)},
    {"\x1b[13~", Input::Extended(console::keys::kF3)},
    {"\x1b[21~", Input::Extended(console::keys::kF10)},
    {"\x1b[3~", Input::Extended(console::keys::kDel)},
    {"\x1b" "d", Input::Extended(console::keys::kAltD)},
    {"\r", Input::Key(console::keys::kEnter)},
    {"y", Input::Key('y')},
    {"\x1b[<0;10;5M", Input::LeftClick()},
    {"\x03", Input::Break()},
};

// Up to 23 decimal digits: numbers of any size, far past an int's.
std::string Digits(ByteReader& in) {
  std::string digits(in.Byte() % 24, '0');
  for (char& d : digits) d = static_cast<char>('0' + in.Byte() % 10);
  return digits;
}

// The bytes with their tokens spelled out, and what the decoder must make
// of them when they are all tokens.
struct Expanded {
  std::string bytes;
  bool only_tokens = true;
  std::vector<Input> keys;
  int cursor_style = -1;
  bool device_attributes = false;
  bool status_report = false;
};

Expanded ExpandTokens(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  Expanded out;
  while (!in.empty()) {
    const uint8_t b = in.Byte();
    switch (b) {
      case kCursorStyleReply: {
        const char valid = (in.Byte() & 1) ? '1' : '0';
        const std::string digits = Digits(in);
        out.bytes += std::string("\x1bP") + valid + "$r" + digits + " q\x1b\\";
        if (!digits.empty() && digits.size() <= 2) out.cursor_style = std::stoi(digits);
        break;
      }
      case kInvalidRequestReply: out.bytes += "\x1bP0$r\x1b\\"; break;
      case kDeviceAttributesReply: {
        out.bytes += "\x1b[?";
        for (int n = in.Byte() % 6; n >= 0; --n) out.bytes += Digits(in) + (n ? ";" : "");
        out.bytes += "c";
        out.device_attributes = true;
        break;
      }
      case kStatusReply:
        out.bytes += "\x1b[0n";
        out.status_report = true;
        break;
      case kKeySequence: {
        const KeySequence& key = kKeys[in.Byte() % std::size(kKeys)];
        out.bytes += key.bytes;
        out.keys.push_back(key.input);
        break;
      }
      default:
        out.bytes += static_cast<char>(b);
        out.only_tokens = false;
    }
  }
  return out;
}

// The bytes after the header and cuts, spelled out: checked as a terminal
// that was asked its replies; and when they are all tokens, read in one
// piece they give exactly the keys of the key tokens (a reply never becomes
// keys nor swallows one) and the events of the replies.
void CheckTokens(const uint8_t* data, size_t size) {
  const size_t cuts = size ? data[0] & 7 : 0;
  const size_t start = std::min(size, 1 + 2 * cuts);
  const Expanded e = ExpandTokens(data + start, size - start);
  std::string input(reinterpret_cast<const char*>(data), start);
  input += e.bytes;
  g_options = {};
  g_options.expect_replies = true;
  CheckWithOptions(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  if (!e.only_tokens) return;
  std::vector<Input> keys;
  terminal::TerminalEvents events;
  const std::string where = "tokens " + Hex(data + start, size - start);
  FUZZ_REQUIRE(terminal::DecodeKeys(e.bytes, false, keys, g_options, &events) == e.bytes.size(),
               where + ": whole replies and keys left waiting");
  FUZZ_REQUIRE(Describe(keys) == Describe(e.keys),
               where + ": gives " + Describe(keys) + "instead of " + Describe(e.keys));
  FUZZ_REQUIRE(events.cursor_style == e.cursor_style,
               where + ": cursor style " + std::to_string(events.cursor_style) + " instead of " +
                   std::to_string(e.cursor_style));
  FUZZ_REQUIRE(events.device_attributes == e.device_attributes &&
                   events.status_report == e.status_report,
               where + ": a reply missed or one seen that was not sent");
}

}  // namespace

void CheckKeyDecoder(const uint8_t* data, size_t size) {
  for (const bool replies : {false, true}) {
    for (const bool cp437 : {false, true}) {
      g_options.expect_replies = replies;
      g_options.cp437_bytes = cp437;
      CheckWithOptions(data, size);
    }
  }
  CheckTokens(data, size);
  g_options = {};
}

}  // namespace fuzz

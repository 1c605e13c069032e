#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/keys.h"

namespace terminal {

using console::Input;
namespace {

using namespace console::keys;

std::string Describe(const std::vector<Input>& inputs) {
  std::string out;
  for (const Input& in : inputs) {
    switch (in.kind) {
      case Input::Kind::kKey:
        out += (in.extended ? "0," : "") + std::to_string(in.code) + " ";
        break;
      case Input::Kind::kLeftClick: out += "left "; break;
      case Input::Kind::kRightClick: out += "right "; break;
      case Input::Kind::kBreak: out += "break "; break;
      case Input::Kind::kFileChanged: out += "changed "; break;
    }
  }
  return out;
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1B) out += "ESC";
    else if (c < 0x20 || c >= 0x7F) out += "\\x" + std::to_string(c);
    else out += static_cast<char>(c);
  }
  return out;
}

struct Case {
  std::string bytes;
  std::vector<Input> expected;
};

Input K(uint8_t c) { return Input::Key(c); }
Input X(uint8_t c) { return Input::Extended(c); }

// Whole input, nothing left over, idle or not.
void ExpectDecodes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::vector<Input> out;
    EXPECT_EQ(DecodeKeys(c.bytes, false, out), c.bytes.size()) << Printable(c.bytes);
    EXPECT_EQ(Describe(out), Describe(c.expected)) << Printable(c.bytes);
  }
}

TEST(KeyDecoderTest, PlainBytes) {
  ExpectDecodes({
      {"aZ9 ~", {K('a'), K('Z'), K('9'), K(' '), K('~')}},
      {"\r", {K(kEnter)}},
      {"\n", {K(kEnter)}},
      {"\x7f", {K(kBackspace)}},
      {"\b", {K(kBackspace)}},
      {"\t", {K(9)}},
      {"\x03", {Input::Break()}},
      {"\x1a", {K(26)}},
      {std::string(1, '\0'), {X(kCtrl2)}},  // Ctrl-2, as on the PC
  });
}

TEST(KeyDecoderTest, UnmodifiedKeysInEveryTerminalsForm) {
  ExpectDecodes({
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {X(kUp), X(kDown), X(kRight), X(kLeft)}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {X(kUp), X(kDown), X(kRight), X(kLeft)}},
      {"\x1b[H\x1bOH\x1b[1~\x1b[7~", {X(kHome), X(kHome), X(kHome), X(kHome)}},
      {"\x1b[F\x1bOF\x1b[4~\x1b[8~", {X(kEnd), X(kEnd), X(kEnd), X(kEnd)}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {X(kIns), X(kDel), X(kPgUp), X(kPgDn)}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {X(kF1), X(kF2), X(kF3), X(kF4)}},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {X(kF1), X(kF2), X(kF3), X(kF4), X(kF5)}},
      {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {X(kF6), X(kF7), X(kF8), X(kF9), X(kF10)}},
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {X(kF1), X(kF2), X(kF3), X(kF4), X(kF5)}},
      {"\x1b" "d", {X(kAltD)}},
      {"\x1bOM\x1bOq\x1bOk", {K(kEnter), K('1'), K('+')}},
  });
}

// None of these may leave anything behind: a stray letter is a key.
TEST(KeyDecoderTest, ModifiedAndUnknownSequencesDropWhole) {
  ExpectDecodes({
      {"\x1b[1;5D", {}},                  // Ctrl-Left
      {"\x1b[1;2A", {}},                  // Shift-Up
      {"\x1b[3;5~", {}},                  // Ctrl-Del
      {"\x1b[1;3P", {}},                  // Alt-F1
      {"\x1bO5D", {}},                    // an old Ctrl-Left
      {"\x1b\x1b[D", {}},                 // rxvt Alt-Left
      {"\x1b[23~\x1b[24~", {}},           // F11, F12
      {"\x1b[200~hi\x1b[201~", {K('h'), K('i')}},  // paste markers
      {"\x1b[?1;2c", {}},                 // a device attributes answer
      {"\x1b[12;40R", {}},                // a cursor position report
      {"\x1b[Z\x1b[E\x1b[G", {}},          // Shift-Tab, keypad 5
      {"\x1b[2$\x1b[11^", {}},            // rxvt Shift-Ins, Ctrl-F1
      {"\x1b[[Z", {}},
      {"\x1bx\x1b" "D\x1b\x7f", {}},        // Alt-x, Alt-D with Shift, Alt-Backspace
      {"\x1b\xc3\xa9", {}},               // Alt-é
  });
}

// An ESC-prefixed key is Alt with that key: never ESC and then the key
// (Alt-Enter would answer the exit question). Two ESCs together are the
// Escape key as GNU screen sends it; Ctrl-Break stays Ctrl-Break.
TEST(KeyDecoderTest, EscapeWithAnotherKeyIsOneKeyOrNone) {
  ExpectDecodes({
      {"\x1b\r", {}},                          // Alt-Enter
      {"\x1b\n\x1b\t\x1b\b\x1b\x7f\x1b\x1a", {}},  // Alt with other control keys
      {"\x1b\x03", {Input::Break()}},
      {"\x1b\x1bx", {K(kEsc), K('x')}},
      {"\x1b\x1b\x1b\x1bx", {K(kEsc), K(kEsc), K('x')}},
      {"\x1b\x1b\r", {K(kEsc), K(kEnter)}},
      // GNU screen's held ESC, brought along by a status reply.
      {"\x1b\x1b[0n", {K(kEsc)}},
      {"\x1b\x1b[0nx\x1b[0n", {K(kEsc), K('x')}},
      {"\x1b\x1b[5n", {}},
  });
}

// st sends Delete as CSI P and Insert as CSI 4 h outside keypad-application
// mode, CSI 3 ~ and CSI 2 ~ in it; its End is CSI 4 ~ either way.
TEST(KeyDecoderTest, StKeys) {
  ExpectDecodes({
      {"\x1b[P\x1b[4h\x1b[4~\x1b[H", {X(kDel), X(kIns), X(kEnd), X(kHome)}},
      {"\x1b[3~\x1b[2~\x1b[1~", {X(kDel), X(kIns), X(kHome)}},
      {"\x1b[2P\x1b[4l\x1b[2K\x1b[J", {}},  // modified forms
  });
}

TEST(KeyDecoderTest, CtrlLAsksForARepaintAndIsNoKey) {
  std::vector<Input> out;
  TerminalEvents events;
  EXPECT_EQ(DecodeKeys("a\x0c" "b", false, out, {}, &events), 3u);
  EXPECT_EQ(Describe(out), Describe({K('a'), K('b')}));
  EXPECT_TRUE(events.repaint);
}

// The replies to the start's queries are read whole and never become keys:
// the cursor style from DECRQSS, and the device attributes that tell a
// terminal which has no DECRQSS.
TEST(KeyDecoderTest, TerminalReplies) {
  struct Reply {
    std::string bytes;
    int cursor_style;
    bool device_attributes;
    std::vector<Input> keys;
  };
  const std::vector<Reply> replies = {
      {"\x1bP1$r2 q\x1b\\", 2, false, {}},
      {"\x1bP1$r0 q\x1b\\", 0, false, {}},
      {"\x1bP0$r6 q\x1b\\", 6, false, {}},     // older xterms
      {"\x1bP0$r\x1b\\x", -1, false, {K('x')}},  // an invalid request
      {"\x1bP1$r2 q\x1b\\\x1b[?62;22c", 2, true, {}},
      {"\x1b[?1;2cY", -1, true, {K('Y')}},       // no DECRQSS: attributes only
      {"\x1bP1$r2 q\ry", -1, false, {K(kEnter), K('y')}},  // broken off
      // Numbers no terminal sends: read whole, and no style.
      {"\x1bP1$r99999999999 q\x1b\\", -1, false, {}},
      {"\x1bP1$r100 q\x1b\\", -1, false, {}},
      {"\x1bP1$r2x q\x1b\\", -1, false, {}},
      {"\x1bP1$r q\x1b\\", -1, false, {}},
  };
  DecoderOptions options;
  options.expect_replies = true;
  for (const Reply& r : replies) {
    std::vector<Input> out;
    TerminalEvents events;
    EXPECT_EQ(DecodeKeys(r.bytes, false, out, options, &events), r.bytes.size()) << Printable(r.bytes);
    EXPECT_EQ(events.cursor_style, r.cursor_style) << Printable(r.bytes);
    EXPECT_EQ(events.device_attributes, r.device_attributes) << Printable(r.bytes);
    EXPECT_EQ(Describe(out), Describe(r.keys)) << Printable(r.bytes);
  }
  // The status reply ("ready"), also after the ESC GNU screen held back.
  for (const std::string bytes : {"\x1b[0n", "\x1b\x1b[0n"}) {
    std::vector<Input> out;
    TerminalEvents events;
    EXPECT_EQ(DecodeKeys(bytes, false, out, options, &events), bytes.size()) << Printable(bytes);
    EXPECT_TRUE(events.status_report) << Printable(bytes);
  }
  // A reply cut short waits for its end, and once idle goes whole.
  std::vector<Input> out;
  EXPECT_EQ(DecodeKeys("\x1bP1$r2", false, out, options), 0u);
  EXPECT_EQ(DecodeKeys("\x1bP1$r2 q\x1b", false, out, options), 0u);
  EXPECT_EQ(DecodeKeys("\x1bP1$r2", true, out, options), 6u);
  EXPECT_TRUE(out.empty());
  // Without a query outstanding ESC P is Alt-P, which is no key.
  EXPECT_EQ(DecodeKeys("\x1bP1", false, out), 3u);
  EXPECT_EQ(Describe(out), Describe({K('1')}));
}

// A cursor position report and xterm's Ctrl-F3 (CSI 1 ; 5 R) have one form:
// which it is, only the time it comes tells, which the caller gives as the
// number of reports still awaited.
TEST(KeyDecoderTest, CursorReportsOnlyWhileAwaited) {
  struct Report {
    std::string name;
    std::string bytes;
    int awaited;
    std::vector<CursorReport> reports;
    int awaited_after;
    std::vector<Input> keys;
  };
  const std::vector<Report> cases = {
      {"both awaited", "\x1b[3;5R\x1b[3;4R", 2, {{3, 5}, {3, 4}}, 0, {}},
      {"one awaited, then keys", "\x1b[1;5Rx", 1, {{1, 5}}, 0, {K('x')}},
      {"none awaited: Ctrl-F3", "\x1b[1;5Rx", 0, {}, 0, {K('x')}},
      {"past the awaited one: Ctrl-F3", "\x1b[1;3R\x1b[1;5R", 1, {{1, 3}}, 0, {}},
      // The device attributes come after every earlier answer: a terminal
      // that does not report the cursor has said so by then.
      {"attributes end the wait", "\x1b[1;3R\x1b[?62;22c\x1b[1;5R", 2, {{1, 3}}, 0, {}},
      {"attributes alone", "\x1b[?62;22c\x1b[1;5R", 2, {}, 0, {}},
      {"not a position", "\x1b[5R\x1b[1;2;3R\x1b[0;4R\x1b[1;2 R", 1, {}, 1, {}},
      {"a number no terminal has", "\x1b[1;999999R", 1, {}, 1, {}},
  };
  DecoderOptions options;
  options.expect_replies = true;
  for (const Report& r : cases) {
    std::vector<Input> out;
    TerminalEvents events;
    events.cursor_reports_awaited = r.awaited;
    EXPECT_EQ(DecodeKeys(r.bytes, false, out, options, &events), r.bytes.size()) << r.name;
    ASSERT_EQ(events.cursor_reports.size(), r.reports.size()) << r.name;
    for (size_t i = 0; i < r.reports.size(); ++i) {
      EXPECT_EQ(events.cursor_reports[i].row, r.reports[i].row) << r.name;
      EXPECT_EQ(events.cursor_reports[i].column, r.reports[i].column) << r.name;
    }
    EXPECT_EQ(events.cursor_reports_awaited, r.awaited_after) << r.name;
    EXPECT_EQ(Describe(out), Describe(r.keys)) << r.name;
  }
}

TEST(KeyDecoderTest, ButtonReportsTellWhetherAButtonIsDown) {
  struct Report {
    std::string bytes;
    int mouse_down;
  };
  for (const Report& r : std::vector<Report>{{"\x1b[<0;5;5M", 1},
                                             {"\x1b[<0;5;5M\x1b[<0;5;5m", 0},
                                             {"\x1b[<2;5;5M\x1b[<64;5;5M", 1},  // the wheel is no button
                                             {"\x1b[M !!", 1},
                                             {"\x1b[M !!\x1b[M#!!", 0},
                                             {"x", -1}}) {
    std::vector<Input> out;
    TerminalEvents events;
    DecodeKeys(r.bytes, false, out, {}, &events);
    EXPECT_EQ(events.mouse_down, r.mouse_down) << Printable(r.bytes);
  }
}

// A code page 437 terminal sends its bytes as they are.
TEST(KeyDecoderTest, CodePage437Bytes) {
  DecoderOptions options;
  options.cp437_bytes = true;
  const std::string bytes = "\x84\xdb\xff\xc3\xa9\x1b\x84\x1b[A";
  std::vector<Input> out;
  EXPECT_EQ(DecodeKeys(bytes, false, out, options), bytes.size());
  EXPECT_EQ(Describe(out), Describe({K(0x84), K(0xDB), K(0xFF), K(0xC3), K(0xA9), X(kUp)}));
}

TEST(KeyDecoderTest, BrokenSequenceEndsBeforeTheByteThatBrokeIt) {
  ExpectDecodes({
      {"\x1b[12\x03", {Input::Break()}},
      {"\x1b[1;\r", {K(kEnter)}},
      {"\x1bO\x1b[A", {X(kUp)}},
      {"\x1b[[\x03", {Input::Break()}},
  });
}

TEST(KeyDecoderTest, Utf8ToCodePage437) {
  ExpectDecodes({
      {"\xc3\xa9", {K(0x82)}},           // é
      {"\xe2\x96\x88", {K(0xDB)}},       // full block
      {"\xe2\x8c\x82", {K(0x7F)}},       // house
      {"\xe2\x82\xac", {}},              // € has no code
      {"\xf0\x9f\x98\x80", {}},          // an emoji neither
      {"\xc2\x9b", {}},                  // a C1 control is no character
      {"\xff\xc0\xaf", {}},              // never UTF-8, and an overlong '/'
      {"\xed\xa0\x80", {}},              // a surrogate
      {"\xc3(", {K('(')}},               // a lead byte without its tail
      {"\xc2\xa0", {K(0xFF)}},           // no-break space
  });
}

TEST(KeyDecoderTest, MouseReports) {
  ExpectDecodes({
      {"\x1b[<0;10;5M", {Input::LeftClick()}},
      {"\x1b[<2;80;25M", {Input::RightClick()}},
      {"\x1b[<16;3;3M", {Input::LeftClick()}},  // with Ctrl held
      {"\x1b[<0;10;5m\x1b[<2;1;1m", {}},          // releases
      {"\x1b[<1;1;1M", {}},                       // middle button
      {"\x1b[<32;4;4M\x1b[<35;4;4M", {}},         // motion
      {"\x1b[<64;1;1M\x1b[<65;1;1M", {}},         // wheel
      {"\x1b[<77777777777;1;1M", {}},             // numbers no terminal sends
      {"\x1b[<4294967296;1;1M", {}},
      {"\x1b[<0000000000000;1;1M", {Input::LeftClick()}},
      {"\x1b[M !!", {Input::LeftClick()}},        // X10 form
      {"\x1b[M\"!!", {Input::RightClick()}},
      {"\x1b[M#!!\x1b[M@!!\x1b[M`!!", {}},        // release, motion, wheel
  });
}

// An incomplete tail waits for more bytes; once idle it is settled.
TEST(KeyDecoderTest, IncompleteTail) {
  struct Tail {
    std::string bytes;
    size_t used_busy;
    std::vector<Input> busy;
    std::vector<Input> idle;
  };
  const std::vector<Tail> tails = {
      {"\x1b", 0, {}, {K(kEsc)}},
      {"a\x1b", 1, {K('a')}, {K('a'), K(kEsc)}},
      {"\x1b\x1b", 0, {}, {K(kEsc)}},
      {"\x1b[", 0, {}, {}},
      {"x\x1b[1;5", 1, {K('x')}, {K('x')}},
      {"\x1b[<0;10", 0, {}, {}},
      {"\x1b[M !", 0, {}, {}},
      {"\x1bO", 0, {}, {}},
      {"\x1b[[", 0, {}, {}},
      {"\x1b\x1b[", 0, {}, {K(kEsc)}},
      {"\x1b\x1b[0", 0, {}, {K(kEsc)}},
      {"\xe2\x96", 0, {}, {}},
      {"\x1b\xc3", 0, {}, {}},
  };
  for (const Tail& t : tails) {
    std::vector<Input> busy, idle;
    EXPECT_EQ(DecodeKeys(t.bytes, false, busy), t.used_busy) << Printable(t.bytes);
    EXPECT_EQ(Describe(busy), Describe(t.busy)) << Printable(t.bytes);
    EXPECT_EQ(DecodeKeys(t.bytes, true, idle), t.bytes.size()) << Printable(t.bytes);
    EXPECT_EQ(Describe(idle), Describe(t.idle)) << Printable(t.bytes);
  }
}

// The terminal console feeds bytes as reads return them; however a stream
// is cut, it must decode as it does in one piece.
TEST(KeyDecoderTest, SplitReadsDecodeAsOnePiece) {
  const std::vector<std::string> pieces = {
      "a", "\r", "\x1b[A", "\x1bOP", "\x1b[21~", "\x1b[[E", "\x1b[1;5D", "\x1b[200~",
      "\xc3\xa9", "\xe2\x96\x88", "\x1b[<0;10;5M", "\x1b[<0;10;5m", "\x1b[M !!",
      "\x1b" "d", "\x1bx", "\x1b\x1b[D", "\x03", "\x7f", "\x1b[?1;2c",
  };
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string stream;
    for (int i = 0; i < 12; ++i) stream += pieces[random() % pieces.size()];
    std::vector<Input> whole;
    ASSERT_EQ(DecodeKeys(stream, false, whole), stream.size()) << Printable(stream);

    std::vector<Input> split;
    std::string buffer;
    for (size_t pos = 0; pos < stream.size();) {
      const size_t n = std::min<size_t>(1 + random() % 4, stream.size() - pos);
      buffer += stream.substr(pos, n);
      pos += n;
      buffer.erase(0, DecodeKeys(buffer, false, split));
    }
    EXPECT_TRUE(buffer.empty()) << Printable(stream);
    EXPECT_EQ(Describe(split), Describe(whole)) << Printable(stream);
  }
}

// Once idle, whatever the bytes, all of them are used up: the terminal
// console can never stall on a tail the decoder does not settle.
TEST(KeyDecoderTest, RandomBytesAreAlwaysConsumedWhenIdle) {
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    const int length = 1 + random() % 12;
    for (int i = 0; i < length; ++i) {
      const int pick = random() % 4;
      bytes += pick == 0 ? '\x1b' : pick == 1 ? "[O;<1M~"[random() % 7]
                                              : static_cast<char>(random() % 256);
    }
    std::vector<Input> out;
    ASSERT_EQ(DecodeKeys(bytes, true, out), bytes.size()) << Printable(bytes);
  }
}

}  // namespace
}  // namespace terminal

#include "bench/exact_bound.h"

#include <gtest/gtest.h>

#include <climits>
#include <queue>
#include <random>
#include <unordered_set>
#include <string>
#include <tuple>
#include <vector>

namespace bench {
namespace {

// Glyphs of the small frames: the blank, a letter, and a three-byte box
// line.
const std::vector<int> kGlyphBytes = {1, 1, 3};
// The frames' colours are the first three; the brute force may set 4 as
// well, which no frame holds.
const int kColours[] = {kDefault, 1, 9, 4};

int Ech(int n) { return 3 + (n > 1 ? Digits(n) : 0); }

// The terminal as the brute force sees it: every cell, the cursor, the pen,
// and what the next operation may be.
struct State {
  std::vector<Look> cells;
  int x, y, fg, bg;
  bool started;    // a move, glyph or erase has been sent: moves go forward
  int repeatable;  // the glyph REP would repeat, -1 when REP may not follow
  int erased_to;   // the end of an erase still ahead of the cursor, or 0
  bool operator==(const State&) const = default;
};

struct StateHash {
  size_t operator()(const State& s) const {
    size_t h = static_cast<size_t>(((s.x * 7 + s.y + 1) * 31 + s.fg + 2) * 31 + s.bg + 2);
    h = (h * 4 + (s.started ? 2 : 0) + static_cast<size_t>(s.repeatable + 1)) * 16 +
        static_cast<size_t>(s.erased_to);
    for (const Look& l : s.cells)
      h = h * 1000003 + static_cast<size_t>((l.glyph + 2) * 64 + (l.fg + 3) * 8 + l.bg + 2);
    return h;
  }
};

// The fewest bytes by trying every sequence of the operations the bound
// names, cheapest first (A* over the terminal's states, the glyphs still
// wrong being the estimate), with the cursor only ever moving on in
// reading order once it has moved or drawn, and at most one erase pending
// ahead of it.
long BruteForce(const Problem& p) {
  const int n = p.columns;
  struct Item {
    long estimate, cost;
    State state;
  };
  auto later = [](const Item& a, const Item& b) { return a.estimate > b.estimate; };
  std::priority_queue<Item, std::vector<Item>, decltype(later)> queue(later);
  std::unordered_set<State, StateHash> seen;
  auto estimate = [&](const State& s) {
    long e = 0;
    for (size_t i = 0; i < s.cells.size(); ++i)
      if (p.after[i].glyph != kBlankGlyph && !(s.cells[i] == p.after[i]))
        e += kGlyphBytes[static_cast<size_t>(p.after[i].glyph)];
    return e;
  };
  // Cells before the cursor are never reached again once it has started.
  auto dead = [&](const State& s) {
    if (!s.started) return false;
    const size_t frozen = static_cast<size_t>(s.y * n + std::min(s.x, n));
    for (size_t i = 0; i < frozen; ++i)
      if (!(s.cells[i] == p.after[i])) return true;
    return false;
  };
  State start{p.before, p.y < 0 ? n : p.x, p.y, p.fg, p.bg, false, -1, 0};
  queue.push({estimate(start), 0, start});
  long best = LONG_MAX;
  while (!queue.empty()) {
    const Item item = queue.top();
    queue.pop();
    const long cost = item.cost;
    const State& s = item.state;
    if (item.estimate >= best) break;
    if (!seen.insert(s).second) continue;
    if (s.cells == p.after) {
      const long end = p.place_cursor ? MoveCost(n, s.x, s.y, p.end_x, p.end_y) : 0;
      best = std::min(best, cost + end);
    }
    auto push = [&](long c, State next) {
      if (next.erased_to <= next.x || next.y != s.y) next.erased_to = 0;
      if (dead(next) || seen.count(next)) return;
      const long e = estimate(next);
      queue.push({cost + c + e, cost + c, std::move(next)});
    };
    const bool erase_ok = p.caps.bce || s.bg == kDefault;
    const int erase_bg = p.caps.bce ? s.bg : kDefault;
    for (int fg : kColours)
      for (int bg : kColours) {
        State next = s;
        next.fg = fg, next.bg = bg;
        next.repeatable = -1;
        if (fg != s.fg || bg != s.bg) push(SgrCost(s.fg, s.bg, fg, bg), next);
      }
    if (!s.started && p.clear_allowed && erase_ok) {
      State next = s;
      for (Look& l : next.cells) l = Look{kBlankGlyph, kAny, erase_bg};
      next.repeatable = -1;
      push(4, next);  // ESC [ 2 J
    }
    if (s.y >= 0 && s.x < n) {
      auto at = [&](State& st, int col) -> Look& {
        return st.cells[static_cast<size_t>(st.y * n + col)];
      };
      for (int g = 0; g < static_cast<int>(kGlyphBytes.size()); ++g) {
        State next = s;
        at(next, s.x) = Look{g, g == kBlankGlyph ? kAny : s.fg, s.bg};
        next.x = s.x + 1;
        next.started = true;
        // REP repeats any glyph, or only one of one ASCII byte.
        const bool repeats = p.caps.rep == Repeat::kAny ||
                             (p.caps.rep == Repeat::kAscii && kGlyphBytes[static_cast<size_t>(g)] == 1);
        next.repeatable = repeats ? g : -1;
        push(kGlyphBytes[static_cast<size_t>(g)], next);
      }
      if (s.repeatable >= 0) {
        const int g = s.repeatable;
        for (int m = 1; s.x + m <= n; ++m) {
          State next = s;
          for (int c = s.x; c < s.x + m; ++c)
            at(next, c) = Look{g, g == kBlankGlyph ? kAny : s.fg, s.bg};
          next.x = s.x + m;
          push(3 + (m > 1 ? Digits(m) : 0), next);
        }
      }
      if (erase_ok) {
        // At most one erase pending ahead: a new one reaches as far.
        for (int m = std::max(1, s.erased_to - s.x); s.x + m <= n; ++m) {
          State next = s;
          for (int c = s.x; c < s.x + m; ++c) at(next, c) = Look{kBlankGlyph, kAny, erase_bg};
          next.started = true;
          next.repeatable = -1;
          next.erased_to = s.x + m;
          int c = s.x + m == n ? 3 : INT_MAX / 4;  // EL
          if (p.caps.ech) c = std::min(c, Ech(m));
          if (c < INT_MAX / 4) push(c, next);
        }
      }
    }
    for (int ty = 0; ty < p.rows; ++ty)
      for (int tx = 0; tx < n; ++tx) {
        const bool forward = ty > s.y || (ty == s.y && s.x < n && tx > s.x);
        if (s.started && !forward) continue;
        if (s.y == ty && s.x == tx) continue;
        State next = s;
        next.x = tx, next.y = ty;
        next.started = true;
        next.repeatable = -1;
        push(MoveCost(n, s.x, s.y, tx, ty), next);
      }
  }
  return best;
}

Look RandomLook(std::mt19937& random, bool unknown_allowed) {
  std::uniform_int_distribution<int> glyph(0, 3), colour(0, 2);
  const int g = glyph(random);
  if (g == 3 && unknown_allowed) return Look{kUnknownGlyph, kDefault, kDefault};
  const int fg = kColours[colour(random)], bg = kColours[colour(random)];
  if (g == 0 || g == 3) return Look{kBlankGlyph, kAny, bg};
  return Look{g, fg, bg};
}

Problem RandomProblem(std::mt19937& random) {
  std::uniform_int_distribution<int> coin(0, 1), colour(0, 2), die(0, 5);
  Problem p;
  p.rows = 1 + coin(random);
  p.columns = p.rows == 1 ? std::uniform_int_distribution<int>(3, 7)(random) : 4;
  p.glyph_bytes = kGlyphBytes;
  const size_t cells = static_cast<size_t>(p.rows * p.columns);
  for (size_t i = 0; i < cells; ++i) p.before.push_back(RandomLook(random, true));
  // Targets like the program's: runs of one look, and cells left as they
  // were.
  Look run = RandomLook(random, false);
  for (size_t i = 0; i < cells; ++i) {
    const int d = die(random);
    if (d < 2 && p.before[i].glyph != kUnknownGlyph) p.after.push_back(p.before[i]);
    else if (d < 4) p.after.push_back(run);
    else p.after.push_back(run = RandomLook(random, false));
  }
  p.x = std::uniform_int_distribution<int>(0, p.columns)(random);
  p.y = std::uniform_int_distribution<int>(-1, p.rows - 1)(random);
  p.fg = kColours[colour(random)];
  p.bg = kColours[colour(random)];
  p.caps = {coin(random) == 1, coin(random) == 1,
            static_cast<Repeat>(std::uniform_int_distribution<int>(0, 2)(random))};
  p.clear_allowed = coin(random) == 1;
  p.place_cursor = coin(random) == 1;
  p.end_x = std::uniform_int_distribution<int>(0, p.columns - 1)(random);
  p.end_y = std::uniform_int_distribution<int>(0, p.rows - 1)(random);
  return p;
}

// The problem in the tool's input form, to run it again.
std::string Describe(const Problem& p) {
  std::string out = std::to_string(p.columns) + " " + std::to_string(p.rows) + " " +
                    std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.fg) +
                    " " + std::to_string(p.bg) + " " + std::to_string(p.caps.bce) + " " +
                    std::to_string(p.caps.ech) + " " + std::to_string(static_cast<int>(p.caps.rep)) + " " +
                    std::to_string(p.clear_allowed) + " " + std::to_string(p.place_cursor) + " " +
                    std::to_string(p.end_x) + " " + std::to_string(p.end_y) + " 3\n1 1 3\n";
  for (const auto* frame : {&p.before, &p.after}) {
    for (const Look& l : *frame)
      out += std::to_string(l.glyph) + " " + std::to_string(l.fg) + " " + std::to_string(l.bg) + " ";
    out += "\n";
  }
  return out;
}

TEST(ExactBoundTest, EqualsTheBruteForceOnSmallFrames) {
  std::mt19937 random(18);
  for (int i = 0; i < 400; ++i) {
    const Problem p = RandomProblem(random);
    const Bound bound = Minimum(p);
    ASSERT_EQ(bound.row_order, BruteForce(p)) << Describe(p);
    EXPECT_LE(bound.floor, bound.row_order) << Describe(p);
    EXPECT_LE(bound.floor, bound.column_order) << Describe(p);
  }
}

Problem OneRow(const std::vector<Look>& before, const std::vector<Look>& after) {
  Problem p;
  p.columns = static_cast<int>(after.size());
  p.rows = 1;
  p.before = before;
  p.after = after;
  p.glyph_bytes = kGlyphBytes;
  return p;
}

TEST(ExactBoundTest, EachShortcutOnlyWhereTheTerminalHasIt) {
  const Look blank_blue{kBlankGlyph, kAny, 4}, a{1, kDefault, kDefault};
  const std::vector<Look> old_row(20, a);
  struct Case {
    const char* name;
    Capabilities caps;
    std::vector<Look> after;
    long expected;
  };
  std::vector<Look> letters(20, Look{1, 1, kDefault});
  std::vector<Look> lines(20, Look{2, 1, kDefault});
  std::vector<Look> blue(20, blank_blue);
  std::vector<Look> cleared(20, Look{kBlankGlyph, kAny, kDefault});
  const std::vector<Case> cases = {
      // ESC [ 31 m, a, ESC [ 19 b
      {"a repeated glyph", {false, false, Repeat::kAscii}, letters, 5 + 1 + 5},
      // ESC [ 31 m, the line, ESC [ 19 b
      {"a repeated line", {false, false, Repeat::kAny}, lines, 5 + 3 + 5},
      {"no REP of a line beyond ASCII", {false, false, Repeat::kAscii}, lines, 5 + 3 * 20},
      {"no REP: every glyph", {}, letters, 5 + 20},
      // ESC [ 44 m, ESC [ K
      {"an erase in blue", {true, false, Repeat::kNone}, blue, 5 + 3},
      // no bce: twenty blue blanks
      {"no bce: blanks", {false, true, Repeat::kNone}, blue, 5 + 20},
      {"an erase in the default colours", {}, cleared, 3},
  };
  for (const Case& c : cases) {
    Problem p = OneRow(old_row, c.after);
    p.caps = c.caps;
    EXPECT_EQ(Minimum(p).row_order, c.expected) << c.name;
  }
}

// Bars of two colours: down their columns each colour is set once, across
// the rows once a row.
TEST(ExactBoundTest, BarsAreCheaperDownTheirColumns) {
  Problem p;
  p.columns = 6, p.rows = 4;
  p.glyph_bytes = kGlyphBytes;
  p.before.assign(24, Look{kBlankGlyph, kAny, kDefault});
  p.after = p.before;
  for (int r = 0; r < 4; ++r) {
    p.after[static_cast<size_t>(r * 6 + 0)] = p.after[static_cast<size_t>(r * 6 + 1)] = {1, 1, kDefault};
    p.after[static_cast<size_t>(r * 6 + 3)] = p.after[static_cast<size_t>(r * 6 + 4)] = {1, 9, kDefault};
  }
  const Bound bound = Minimum(p);
  EXPECT_LT(bound.column_order, bound.row_order);
  // One way down the columns (strips of three): ESC [ 31 m, then "aa" on each row, CR LF
  // between; ESC [ 1 ; 4 H, ESC [ 91 m, "aa" on each row, LF BS BS between.
  EXPECT_LE(bound.column_order, 5 + 4 * 2 + 3 * 2 + 6 + 5 + 4 * 2 + 3 * 3);
  EXPECT_GE(bound.column_order, bound.floor);
  EXPECT_EQ(bound.floor, 16);
}

TEST(ExactBoundTest, UnknownCellsAreDrawnAndAClearMayDoIt) {
  const Look unknown{kUnknownGlyph, kDefault, kDefault}, a{1, kDefault, kDefault};
  Problem p = OneRow({unknown, unknown, unknown}, {a, a, a});
  EXPECT_EQ(Minimum(p).row_order, 3);
  EXPECT_EQ(Minimum(p).floor, 3);
  std::vector<Look> blanks_then_a(6, Look{kBlankGlyph, kAny, kDefault});
  blanks_then_a.push_back(a);
  p = OneRow(std::vector<Look>(7, unknown), blanks_then_a);
  p.x = 6;  // on the letter
  EXPECT_EQ(Minimum(p).row_order, 1 + 6 + 1);  // CR, six blanks, the letter
  p.clear_allowed = true;
  EXPECT_EQ(Minimum(p).row_order, 4 + 1);  // ESC [ 2 J, the letter
}

TEST(ExactBoundTest, MoveAndColourCosts) {
  EXPECT_EQ(MoveCost(80, 0, 0, 0, 0), 0);
  EXPECT_EQ(MoveCost(80, 5, 3, 0, 4), 2);    // CR LF
  EXPECT_EQ(MoveCost(80, 80, 3, 79, 3), 5);  // unknown column: CHA 80
  EXPECT_EQ(MoveCost(80, 5, -1, 9, 9), 8);   // unknown place: CUP 10;10
  EXPECT_EQ(MoveCost(80, 10, 3, 8, 3), 2);   // two BS
  EXPECT_EQ(SgrCost(1, 4, kDefault, kDefault), 3);  // ESC [ m
  EXPECT_EQ(SgrCost(1, 4, 1, 0), 5);                // ESC [ 40 m
  EXPECT_EQ(SgrCost(kDefault, kDefault, 9, 12), 9); // ESC [ 91;104 m
}

}  // namespace
}  // namespace bench

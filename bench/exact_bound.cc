#include "bench/exact_bound.h"

#include <algorithm>
#include <climits>
#include <string>

namespace bench {
namespace {

constexpr long kInf = LONG_MAX / 4;
// The strips of the column-order minimum: from a bar's width to a bar's
// and its gap's.
constexpr int kMinStrip = 2;
constexpr int kMaxStrip = 3;

int Cuf(int n) { return 3 + (n > 1 ? Digits(n) : 0); }  // also CUB, CUD, CUU
int Cha(int c) { return 3 + (c > 0 ? Digits(c + 1) : 0); }  // also VPA
int CrCuf(int c) { return 1 + (c > 0 ? Cuf(c) : 0); }
int Cup(int r, int c) {
  return 3 + ((r > 0 || c > 0) ? Digits(r + 1) : 0) + (c > 0 ? 1 + Digits(c + 1) : 0);
}
int Ech(int n) { return 3 + (n > 1 ? Digits(n) : 0); }
int Rep(int n) { return 3 + (n > 1 ? Digits(n) : 0); }

// Some terminals that claim REP repeat only glyphs of one ASCII byte.
bool Repeatable(const Problem& problem, int glyph) {
  switch (problem.caps.rep) {
    case Repeat::kNone:
      return false;
    case Repeat::kAscii:
      break;
    case Repeat::kAny:
      return true;
  }
  return problem.glyph_bytes[static_cast<size_t>(glyph)] == 1;
}

// Forward along a row, from a known column.
int ForwardMove(int from, int to) { return std::min({Cuf(to - from), Cha(to), CrCuf(to)}); }

// SGR parameter lengths: 3x, 9x, 39; 4x, 49 and 10x.
int FgLength(int) { return 2; }
int BgLength(int bg) { return bg >= 8 ? 3 : 2; }

void Relax(long& slot, long cost) {
  if (cost < slot) slot = cost;
}

class Solver {
 public:
  explicit Solver(const Problem& problem) : p_(problem), cols_(problem.columns) {
    auto add = [](std::vector<int>& v, int c) {
      if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
    };
    add(fgs_, kDefault);
    add(fgs_, problem.fg);
    add(bgs_, kDefault);
    add(bgs_, problem.bg);
    for (const Look& look : problem.after) {
      if (look.glyph != kBlankGlyph) add(fgs_, look.fg);
      add(bgs_, look.bg);
    }
    pens_ = static_cast<int>(fgs_.size() * bgs_.size());
    sgr_.resize(static_cast<size_t>(pens_ * pens_));
    for (int a = 0; a < pens_; ++a)
      for (int b = 0; b < pens_; ++b)
        sgr_[static_cast<size_t>(a * pens_ + b)] = SgrCost(Fg(a), Bg(a), Fg(b), Bg(b));
  }

  // Where each stretch of the screen is written, in order: [lo, hi) of a
  // row.
  struct Segment {
    int row, lo, hi;
  };
  void SetOrder(std::vector<Segment> order) { order_ = std::move(order); }

  // The fewest bytes in the order set; with `clear`, a clear first is
  // weighed too where it is allowed.
  long Solve(bool clear = true) {
    long best = Run(p_.before, PenIndex(p_.fg, p_.bg), 0);
    if (p_.clear_allowed && clear) {
      const int from = PenIndex(p_.fg, p_.bg);
      for (size_t bi = 0; bi < bgs_.size(); ++bi) {
        if (!p_.caps.bce && bgs_[bi] != kDefault) continue;
        std::vector<Look> blank(p_.after.size(), Look{kBlankGlyph, kAny, bgs_[bi]});
        for (size_t fi = 0; fi < fgs_.size(); ++fi) {
          const int pen = static_cast<int>(fi * bgs_.size() + bi);
          best = std::min(best, Run(blank, pen, Sgr(from, pen) + 4));  // ESC [ 2 J
        }
      }
    }
    return best;
  }

 private:
  int Fg(int pen) const { return fgs_[static_cast<size_t>(pen) / bgs_.size()]; }
  int Bg(int pen) const { return bgs_[static_cast<size_t>(pen) % bgs_.size()]; }
  int BgIndex(int pen) const { return pen % static_cast<int>(bgs_.size()); }
  int PenIndex(int fg, int bg) const {
    const int fi = static_cast<int>(std::find(fgs_.begin(), fgs_.end(), fg) - fgs_.begin());
    const int bi = static_cast<int>(std::find(bgs_.begin(), bgs_.end(), bg) - bgs_.begin());
    return fi * static_cast<int>(bgs_.size()) + bi;
  }
  int Sgr(int a, int b) const { return sgr_[static_cast<size_t>(a * pens_ + b)]; }

  // The cheapest way from the pen and place at the start, over `before`.
  long Run(const std::vector<Look>& before, int pen, long cost) {
    // Exit states: the cursor's column (cols_: unknown) and the pen.
    std::vector<long> states(static_cast<size_t>((cols_ + 1) * pens_), kInf);
    const int x0 = p_.y < 0 ? cols_ : p_.x;
    states[static_cast<size_t>(x0 * pens_ + pen)] = cost;
    int y = p_.y;
    for (const Segment& segment : order_) {
      bool changed = false;
      for (int c = segment.lo; c < segment.hi; ++c)
        if (!(before[Cell(segment.row, c)] == p_.after[Cell(segment.row, c)])) changed = true;
      if (!changed) continue;
      states = Row(before, segment, states, y);
      y = segment.row;
    }
    long best = kInf;
    for (int x = 0; x <= cols_; ++x)
      for (int q = 0; q < pens_; ++q) {
        const long s = states[static_cast<size_t>(x * pens_ + q)];
        if (s >= kInf) continue;
        const long end = p_.place_cursor ? MoveCost(cols_, x, y, p_.end_x, p_.end_y) : 0;
        best = std::min(best, s + end);
      }
    return best;
  }

  size_t Cell(int r, int c) const { return static_cast<size_t>(r * cols_ + c); }

  struct Erase {
    int end;
    int bg_index;
  };

  // The cells of one segment, the others of its row left as they are.
  std::vector<long> Row(const std::vector<Look>& before, const Segment& segment,
                        const std::vector<long>& in, int from_y) {
    const int r = segment.row, lo = segment.lo, hi = segment.hi;
    const Look* t = &p_.after[Cell(r, 0)];
    const Look* b = &before[Cell(r, 0)];
    const int n = cols_;
    const int nb = static_cast<int>(bgs_.size());
    std::vector<bool> right(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) right[static_cast<size_t>(c)] = b[c] == t[c];
    // Whether the segment's cells before c, and from c on, look right.
    std::vector<bool> prefix(static_cast<size_t>(n + 1), true), suffix(static_cast<size_t>(n + 1), true);
    for (int c = lo; c < hi; ++c) prefix[static_cast<size_t>(c + 1)] = prefix[static_cast<size_t>(c)] && right[static_cast<size_t>(c)];
    for (int c = hi - 1; c >= lo; --c) suffix[static_cast<size_t>(c)] = suffix[static_cast<size_t>(c + 1)] && right[static_cast<size_t>(c)];
    // blank_run[bi][c]: target cells from c on that are blanks on bgs_[bi].
    std::vector<std::vector<int>> blank_run(static_cast<size_t>(nb), std::vector<int>(static_cast<size_t>(n + 1), 0));
    for (int bi = 0; bi < nb; ++bi)
      for (int c = n - 1; c >= 0; --c)
        if (t[c].glyph == kBlankGlyph && t[c].bg == bgs_[static_cast<size_t>(bi)])
          blank_run[static_cast<size_t>(bi)][static_cast<size_t>(c)] = blank_run[static_cast<size_t>(bi)][static_cast<size_t>(c + 1)] + 1;

    // The erases worth pending: in a background the segment has blanks
    // in, to the end of the line where the segment ends there, or (with ECH)
    // to a blank that needs erasing (an erase that ends elsewhere is never
    // shorter nor of more use).
    std::vector<Erase> erases(1, Erase{0, 0});  // 0: none pending
    for (int bi = 0; bi < nb; ++bi) {
      if (!p_.caps.bce && bgs_[static_cast<size_t>(bi)] != kDefault) continue;
      bool any = false;
      for (int c = lo; c < hi; ++c)
        if (blank_run[static_cast<size_t>(bi)][static_cast<size_t>(c)] > 0) any = true;
      if (!any) continue;
      if (hi == n) erases.push_back({n, bi});
      if (!p_.caps.ech) continue;
      for (int e = lo + 1; e <= hi && e < n; ++e)
        if (blank_run[static_cast<size_t>(bi)][static_cast<size_t>(e - 1)] > 0 && !right[static_cast<size_t>(e - 1)])
          erases.push_back({e, bi});
    }
    const int k_count = static_cast<int>(erases.size());
    auto slot = [&](int c, int pen, int k) {
      return static_cast<size_t>((c * pens_ + pen) * k_count + k);
    };
    std::vector<long> dp(static_cast<size_t>((n + 1) * pens_ * k_count), kInf);
    auto live = [&](int k, int c) { return k > 0 && erases[static_cast<size_t>(k)].end > c ? k : 0; };
    auto cell_right = [&](int j, int k) {
      if (k > 0 && j < erases[static_cast<size_t>(k)].end)
        return t[j].glyph == kBlankGlyph && t[j].bg == bgs_[static_cast<size_t>(erases[static_cast<size_t>(k)].bg_index)];
      return static_cast<bool>(right[static_cast<size_t>(j)]);
    };
    auto all_right_from = [&](int c, int k) {
      if (k == 0) return static_cast<bool>(suffix[static_cast<size_t>(c)]);
      const Erase& e = erases[static_cast<size_t>(k)];
      return blank_run[static_cast<size_t>(e.bg_index)][static_cast<size_t>(c)] >= e.end - c &&
             (e.end >= hi || suffix[static_cast<size_t>(e.end)]);
    };

    std::vector<long> out(static_cast<size_t>((n + 1) * pens_), kInf);
    struct Node {
      int pen, k;
      long cost;
    };
    std::vector<Node> nodes;
    for (int c = lo; c < hi; ++c) {
      // Entering the segment here: its cells before must look right already.
      if (prefix[static_cast<size_t>(c)]) {
        for (int q = 0; q < pens_; ++q) {
          long best = kInf;
          for (int x = 0; x <= n; ++x) {
            const long s = in[static_cast<size_t>(x * pens_ + q)];
            if (s < kInf) best = std::min(best, s + MoveCost(n, x, from_y, c, r));
          }
          Relax(dp[slot(c, q, 0)], best);
        }
      }
      nodes.clear();
      for (int q = 0; q < pens_; ++q)
        for (int k = 0; k < k_count; ++k)
          if (dp[slot(c, q, k)] < kInf) nodes.push_back({q, k, dp[slot(c, q, k)]});
      // An erase from here, in the pen it sets.
      for (const Node& node : nodes) {
        const int pending_end = node.k > 0 ? erases[static_cast<size_t>(node.k)].end : 0;
        for (int k2 = 1; k2 < k_count; ++k2) {
          const Erase& e = erases[static_cast<size_t>(k2)];
          if (e.end <= c || e.end < pending_end) continue;
          int cost = e.end == n ? 3 : INT_MAX / 4;  // EL
          if (p_.caps.ech) cost = std::min(cost, Ech(e.end - c));
          for (size_t fi = 0; fi < fgs_.size(); ++fi) {
            const int pen = static_cast<int>(fi) * nb + e.bg_index;
            Relax(dp[slot(c, pen, k2)], node.cost + Sgr(node.pen, pen) + cost);
          }
        }
      }
      nodes.clear();
      for (int q = 0; q < pens_; ++q)
        for (int k = 0; k < k_count; ++k)
          if (dp[slot(c, q, k)] < kInf) nodes.push_back({q, k, dp[slot(c, q, k)]});
      const Look& want = t[c];
      const int want_bg = static_cast<int>(std::find(bgs_.begin(), bgs_.end(), want.bg) - bgs_.begin());
      const int want_fg = want.glyph == kBlankGlyph
                              ? -1
                              : static_cast<int>(std::find(fgs_.begin(), fgs_.end(), want.fg) - fgs_.begin());
      int repeats = 0;  // the cells after c that look as c must
      if (Repeatable(p_, want.glyph))
        while (c + 1 + repeats < hi && t[c + 1 + repeats] == want) ++repeats;
      for (const Node& node : nodes) {
        if (all_right_from(c, node.k)) Relax(out[static_cast<size_t>(c * pens_ + node.pen)], node.cost);
        // The glyph, then perhaps repeated.
        for (size_t fi = 0; fi < fgs_.size(); ++fi) {
          if (want_fg >= 0 && static_cast<int>(fi) != want_fg) continue;
          const int pen = static_cast<int>(fi) * nb + want_bg;
          const long base = node.cost + Sgr(node.pen, pen) + p_.glyph_bytes[static_cast<size_t>(want.glyph)];
          Relax(dp[slot(c + 1, pen, live(node.k, c + 1))], base);
          for (int m = 1; m <= repeats; ++m)
            Relax(dp[slot(c + 1 + m, pen, live(node.k, c + 1 + m))], base + Rep(m));
        }
        // A move over cells that look right.
        for (int c2 = c + 1; c2 < hi && cell_right(c2 - 1, node.k); ++c2)
          Relax(dp[slot(c2, node.pen, live(node.k, c2))], node.cost + ForwardMove(c, c2));
      }
    }
    // After the segment's last cell: its end, or (at the line's end) a
    // column not known.
    for (int q = 0; q < pens_; ++q)
      for (int k = 0; k < k_count; ++k) Relax(out[static_cast<size_t>(hi * pens_ + q)], dp[slot(hi, q, k)]);
    return out;
  }

  const Problem& p_;
  int cols_;
  std::vector<Segment> order_;
  std::vector<int> fgs_, bgs_;
  int pens_ = 0;
  std::vector<int> sgr_;
};

}  // namespace

int Digits(int n) { return static_cast<int>(std::to_string(n).size()); }

int MoveCost(int columns, int fx, int fy, int tx, int ty) {
  const int cup = Cup(ty, tx);
  if (fy < 0) return cup;
  const bool column_known = fx < columns;
  if (column_known && fx == tx && fy == ty) return 0;
  int vertical = 0;
  const int d = ty - fy;
  if (d > 0) vertical = std::min({d, Cuf(d), Cha(ty)});  // LFs, CUD, VPA
  if (d < 0) vertical = std::min(Cuf(-d), Cha(ty));       // CUU, VPA
  int horizontal = std::min(Cha(tx), CrCuf(tx));
  if (column_known) {
    const int h = tx - fx;
    if (h == 0) horizontal = 0;
    if (h > 0) horizontal = std::min(horizontal, Cuf(h));
    if (h < 0) horizontal = std::min({horizontal, -h, Cuf(-h)});  // BSs, CUB
  }
  return std::min(cup, vertical + horizontal);
}

int SgrCost(int fg, int bg, int to_fg, int to_bg) {
  if (fg == to_fg && bg == to_bg) return 0;
  int diff = 2;  // ESC [
  int params = 0;
  if (fg != to_fg) diff += FgLength(to_fg), ++params;
  if (bg != to_bg) diff += BgLength(to_bg), ++params;
  diff += params - 1 + 1;  // the separators, m
  int reset = 3;  // ESC [ m
  if (to_fg != kDefault || to_bg != kDefault) {
    reset = 4;  // ESC [ 0 m
    if (to_fg != kDefault) reset += 1 + FgLength(to_fg);
    if (to_bg != kDefault) reset += 1 + BgLength(to_bg);
  }
  return std::min(diff, reset);
}

Bound Minimum(const Problem& problem) {
  Bound bound;
  Solver solver(problem);
  std::vector<Solver::Segment> rows;
  for (int r = 0; r < problem.rows; ++r) rows.push_back({r, 0, problem.columns});
  solver.SetOrder(rows);
  bound.row_order = solver.Solve();
  // Down the screen in strips of a few columns (a bar's width, a window's
  // side), each strip row by row, the strips from left to right; a clear
  // first is weighed in reading order only (a drawing after a clear is
  // cheapest row by row).
  bound.column_order = LONG_MAX;
  for (int width = kMinStrip; width <= kMaxStrip && width < problem.columns; ++width)
    for (int offset = 0; offset < width; ++offset) {
      std::vector<Solver::Segment> strips;
      for (int lo = 0, hi = offset > 0 ? offset : width; lo < problem.columns;
           lo = hi, hi = std::min(hi + width, problem.columns))
        for (int r = 0; r < problem.rows; ++r) strips.push_back({r, lo, hi});
      solver.SetOrder(strips);
      bound.column_order = std::min(bound.column_order, solver.Solve(/*clear=*/false));
    }
  // One column: its rows are its strip.
  if (bound.column_order == LONG_MAX) bound.column_order = bound.row_order;
  // Each changed glyph is sent; with REP, only one of each run of like
  // cells on a row need be.
  for (int r = 0; r < problem.rows; ++r) {
    for (int c = 0; c < problem.columns; ++c) {
      const size_t i = static_cast<size_t>(r * problem.columns + c);
      const Look& a = problem.after[i];
      if (a.glyph == kBlankGlyph) continue;
      int last = c;
      bool changed = !(a == problem.before[i]);
      if (Repeatable(problem, a.glyph))
        while (last + 1 < problem.columns && problem.after[i + static_cast<size_t>(last + 1 - c)] == a) {
          ++last;
          changed = changed || !(a == problem.before[i + static_cast<size_t>(last - c)]);
        }
      if (changed) bound.floor += problem.glyph_bytes[static_cast<size_t>(a.glyph)];
      c = last;
    }
  }
  return bound;
}

}  // namespace bench

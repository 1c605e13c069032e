// The frame writer: cells to UTF-8 and escape sequences, changed cells only.
// Unless the terminal's description says more (Capabilities), it uses
// nothing tmux, screen and the Linux console do not all honour: CUP, CHA,
// VPA, the relative moves, CR, LF, BS, EL and ED 2 in the default colours
// and the 16-colour SGR forms. With background-colour erase, a clear (and
// EL, ECH) may fill with another background; REP and ECH only where the
// description names them. It never relies on where a terminal leaves the
// cursor after its last column.
#include "terminal/frame_writer.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "terminal/control_sequences.h"
#include "terminal/pen.h"
#include "terminal/screen_rows.h"

namespace terminal {

using console::Cell;
using console::Cursor;
using console::CursorShape;
using console::Screen;
using console::kCells;
using console::kColumns;
using console::kNormalAttribute;
using console::kRows;
namespace {

int Index(int row, int column) { return (row - 1) * kColumns + (column - 1); }

}  // namespace

FrameWriter::FrameWriter(const Screen& shown, int columns, int rows, Charset charset)
    : charset_(charset) {
  const Screen view = TerminalView(shown, rows);
  for (int i = 0; i < kCells; ++i) shown_[i] = terminal::LookOf(view[i], true, charset_);
  Resize(columns, rows);
  repaint_pending_ = false;
}

void FrameWriter::Clear() { clear_pending_ = true; }

void FrameWriter::Resize(int columns, int rows) {
  columns_ = columns > 0 ? columns : kColumns;
  rows_ = rows > 0 ? rows : kRows;
  if (cleared_once_)
    clear_pending_ = true;
  else
    repaint_pending_ = true;
  at_ = {};
}

void FrameWriter::LoseTrack() {
  at_ = {};
  pen_.known = false;
}

int FrameWriter::VisibleColumns() const { return std::min(columns_, kColumns); }
int FrameWriter::VisibleRows() const { return std::min(rows_, kRows); }

std::string FrameWriter::TextBytes(const std::string& cp437) const {
  Pen pen;
  std::string out;
  for (char c : cp437) out += GlyphBytes(charset_, pen, static_cast<uint8_t>(c));
  return out + LeaveLineDrawing(pen);
}


bool FrameWriter::ChaVpa() const {
  // Terminals of code page 437 may be as old as ANSI.SYS, which knew CUP and
  // the relative moves but not CHA and VPA; so may a board's caller's.
  return charset_ != Charset::kCp437 && !caps_.wraps_at_once;
}

void FrameWriter::AppendCursorMove(std::string& out, const Place& from, int row,
                                   int column) const {
  out += CursorMove(from.row, from.column, row, column, ChaVpa());
}

size_t FrameWriter::CursorMoveLength(const Place& from, int row, int column) const {
  return terminal::CursorMoveLength(from.row, from.column, row, column, ChaVpa());
}

FrameWriter::Entry FrameWriter::PlanEntry(const Screen& screen, int row, int column) const {
  // The move is only weighed here; DrawSpan makes the one it takes.
  Entry move{"", 0, pen_, Place{row, column}};
  if (at_.row == row && at_.column == column) return move;
  move.length = CursorMoveLength(at_, row, column);
  if (!(at_.row == row && at_.column && *at_.column < column &&
        column - *at_.column <= kMaxBridge))
    return move;
  // The cells between show what they should; writing them again moves the
  // cursor too, and a blank or two is shorter than any move.
  Entry bridge{"", 0, pen_, Place{row, column}, *at_.column};
  for (int c = *at_.column; c < column; ++c) {
    const int i = Index(row, c);
    if (!known_[i] || pending_[i]) return move;
    const Look look = LookOf(screen[i]);
    bridge.bridge += PenChange(bridge.pen, look);
    bridge.bridge += GlyphBytes(charset_, bridge.pen, look.glyph);
  }
  bridge.length = bridge.bridge.size();
  const Look target = LookOf(screen[Index(row, column)]);
  Pen after_bridge = bridge.pen, after_move = move.pen;
  const size_t bridge_cost = bridge.length + PenChange(after_bridge, target).size();
  const size_t move_cost = move.length + PenChange(after_move, target).size();
  return bridge_cost < move_cost ? bridge : move;
}

void FrameWriter::DrawCell(std::string& out, const Screen& screen, int row, int column,
                           int last) {
  const int i = Index(row, column);
  const Cell cell = screen[i];
  const Look look = LookOf(cell);
  Look drawn = look;
  Pen unchanged = pen_;
  if (look.foreground == kAnyColour && !PenChange(unchanged, look).empty()) {
    // A blank takes any foreground: when its background must be set, the
    // same change sets the foreground the next glyph on its background
    // needs, a few bytes instead of a change of its own.
    for (int c = column + 1; c <= last; ++c) {
      const Look next = LookOf(screen[Index(row, c)]);
      if (next.background != look.background) break;
      if (next.foreground == kAnyColour) continue;
      if (next.foreground != pen_.foreground) drawn.foreground = next.foreground;
      break;
    }
  }
  out += PenChange(pen_, drawn);
  out += GlyphBytes(charset_, pen_, look.glyph);
  MarkDrawn(i, look);
  StepPast(column);
}

void FrameWriter::MarkDrawn(int index, const Look& look) {
  shown_[index] = look;
  known_[index] = true;
  pending_[index] = false;
}

void FrameWriter::StepPast(int column) {
  if (column >= VisibleColumns())
    at_.column.reset();
  else
    at_.column = column + 1;
  if (caps_.wraps_at_once && column >= columns_) at_.row.reset();
}

std::string FrameWriter::DrawGroups(const Screen& screen, const std::vector<Span>& spans,
                                    const Order& groups) {
  std::string out;
  std::vector<bool> done(groups.size(), false);
  size_t first_left = 0;
  for (size_t n = 0; n < groups.size(); ++n) {
    while (done[first_left]) ++first_left;
    const size_t pick =
        groups.size() == 1 ? first_left : NextGroup(screen, spans, groups, done, first_left);
    done[pick] = true;
    for (size_t r : groups[pick]) DrawSpan(out, screen, spans[r]);
  }
  return out;
}

size_t FrameWriter::NextGroup(const Screen& screen, const std::vector<Span>& spans,
                              const Order& groups, const std::vector<bool>& done,
                              size_t first_left) const {
  size_t pick = first_left, best_cost = SIZE_MAX;
  // Only the next few groups in reading order are weighed: the search
  // stays linear, and what is near is what is cheap to reach.
  size_t weighed = 0;
  for (size_t g = first_left; g < groups.size() && weighed < kGroupsWeighed; ++g) {
    if (done[g]) continue;
    ++weighed;
    const size_t cost = EntryCost(screen, spans[groups[g].front()]);
    if (cost < best_cost) best_cost = cost, pick = g;
  }
  return pick;
}

size_t FrameWriter::EntryCost(const Screen& screen, const Span& span) const {
  Entry entry = PlanEntry(screen, span.row, span.first);
  const Look first = LookOf(screen[Index(span.row, span.first)]);
  return entry.length + PenChange(entry.pen, first).size();
}

void FrameWriter::DrawSpan(std::string& out, const Screen& screen, const Span& span) {
  const Entry entry = PlanEntry(screen, span.row, span.first);
  if (entry.bridged_from)
    out += entry.bridge;
  else if (entry.length)
    AppendCursorMove(out, at_, span.row, span.first);
  for (int c = entry.bridged_from; c > 0 && c < span.first; ++c)
    shown_[Index(span.row, c)] = LookOf(screen[Index(span.row, c)]);
  pen_ = entry.pen;
  at_ = entry.at;
  for (int c = span.first; c <= span.last;) {
    // Blanks an erase of this span ran on over show already.
    if (!pending_[Index(span.row, c)]) break;
    const int count = RunLength(screen, span.row, c, span.last);
    if (count == 1 || !DrawRun(out, screen, span.row, c, count, span.last)) {
      for (int k = 0; k < count; ++k) DrawCell(out, screen, span.row, c + k, span.last);
    }
    c += count;
  }
}

int FrameWriter::RunLength(const Screen& screen, int row, int column, int last) const {
  const Look look = LookOf(screen[Index(row, column)]);
  int count = 1;
  while (column + count <= last && SameLook(LookOf(screen[Index(row, column + count)]), look))
    ++count;
  return count;
}

bool FrameWriter::Repeatable(const Look& look) const {
  switch (caps_.repeat) {
    case RepeatGlyphs::kNone:
      return false;
    case RepeatGlyphs::kAscii:
      break;
    case RepeatGlyphs::kAny:
      return true;
  }
  Pen scratch = pen_;
  return GlyphBytes(charset_, scratch, look.glyph).size() == 1;
}

void FrameWriter::SetCapabilities(const Capabilities& caps) {
  // A code page 437 terminal may be as old as ANSI.SYS: nothing beyond the
  // safe bytes. REP repeats a glyph as the terminal read it, which only
  // UTF-8 is sure of.
  caps_ = charset_ == Charset::kCp437 ? Capabilities{} : caps;
  if (charset_ != Charset::kUtf8) caps_.repeat = RepeatGlyphs::kNone;
  // A caller's terminal erases in the current background, as ANSI.SYS did.
  if (caps.wraps_at_once) {
    caps_.wraps_at_once = true;
    caps_.background_erase = caps.background_erase;
  }
}

bool FrameWriter::IsUnwritableCorner(int row, int column) const {
  return caps_.wraps_at_once && row == rows_ && column == columns_;
}

std::string FrameWriter::DrawCorner(const Screen& screen) {
  if (!caps_.wraps_at_once || rows_ > kRows || columns_ > kColumns) return "";
  const int i = Index(rows_, columns_);
  const Look look = LookOf(screen[i]);
  if (SameLook(shown_[i], look)) return "";
  std::string out;
  const bool erasable = look.foreground == kAnyColour &&
                        (caps_.background_erase || look.background == kDefaultColour);
  if (erasable) {
    AppendCursorMove(out, at_, rows_, columns_);
    out += PenChange(pen_, look);
    out += kEraseLine;
    at_ = {rows_, columns_};
  }
  MarkDrawn(i, look);
  return out;
}

FrameWriter::Shortcut FrameWriter::CheapestShortcut(const Look& look, int column, int count,
                                                   int last) const {
  const int end = column + count - 1;
  Pen scratch = pen_;
  const size_t glyph = GlyphBytes(charset_, scratch, look.glyph).size();
  Shortcut pick = Shortcut::kNone;
  size_t best = glyph * static_cast<size_t>(count);
  auto weigh = [&pick, &best](Shortcut shortcut, size_t cost) {
    if (cost < best) best = cost, pick = shortcut;
  };
  if (Repeatable(look)) weigh(Shortcut::kRepeat, glyph + RepeatGlyph(count - 1).size());
  // An erase leaves blanks in the current background, or (without
  // background-colour erase) in one that is sure only when it is the
  // default.
  const bool erasable = look.foreground == kAnyColour &&
                        (caps_.background_erase || look.background == kDefaultColour);
  // EL clears to the terminal's edge: only where that is the run's end.
  if (erasable && end == VisibleColumns() && columns_ <= kColumns)
    weigh(Shortcut::kEraseLine, sizeof(kEraseLine) - 1);
  if (erasable && caps_.erase_characters) {
    weigh(Shortcut::kEraseCharacters,
          EraseCharacters(count).size() + (end < last ? CursorForward(count).size() : 0));
  }
  return pick;
}

bool FrameWriter::DrawRun(std::string& out, const Screen& screen, int row, int column, int count,
                          int last) {
  const Look look = LookOf(screen[Index(row, column)]);
  const Shortcut shortcut = CheapestShortcut(look, column, count, last);
  if (shortcut == Shortcut::kNone) return false;
  const int end = column + count - 1;
  if (shortcut == Shortcut::kRepeat) {
    DrawCell(out, screen, row, column, last);
    out += RepeatGlyph(count - 1);
  } else {
    out += PenChange(pen_, look);
    const int tail = shortcut == Shortcut::kEraseCharacters
                         ? EraseRunsOnFrom(screen, look, row, column, end, last)
                         : 0;
    out += shortcut == Shortcut::kEraseLine ? std::string(kEraseLine)
                                            : EraseCharacters((tail ? last : end) - column + 1);
    // The cursor stays where the erase began, unless the span goes on.
    if (shortcut == Shortcut::kEraseCharacters && end < last) out += CursorForward(count);
    // The span's last blanks are done; DrawSpan stops before them.
    for (int c = tail; tail && c <= last; ++c) MarkDrawn(Index(row, c), look);
  }
  for (int c = column; c <= end; ++c) MarkDrawn(Index(row, c), look);
  at_.row = row;
  if (shortcut == Shortcut::kRepeat || end < last)
    StepPast(end);
  else
    at_.column = column;
  return true;
}

int FrameWriter::EraseRunsOnFrom(const Screen& screen, const Look& look, int row, int column,
                                 int end, int last) const {
  if (end >= last) return 0;
  int tail = last;
  while (tail > end && SameLook(LookOf(screen[Index(row, tail - 1)]), look)) --tail;
  if (!SameLook(LookOf(screen[Index(row, last)]), look) || tail <= end + 1) return 0;
  // The blanks drawn apart would cost their own erase or themselves (at
  // least: their background may need setting too); the longer erase, a
  // digit more at most.
  const int blanks = last - tail + 1;
  const size_t apart = std::min(static_cast<size_t>(blanks), EraseCharacters(blanks).size());
  const size_t more =
      EraseCharacters(last - column + 1).size() - EraseCharacters(end - column + 1).size();
  return apart > more ? tail : 0;
}

uint8_t FrameWriter::ClearBackground(const Screen& screen) const {
  // A clear reaches every cell of the terminal: one larger than the PC's
  // screen is cleared in its own colours around it.
  if (!caps_.background_erase || !colours_ || giving_back_ || columns_ > kColumns ||
      rows_ > kRows)
    return kDefaultColour;
  std::array<int, kDefaultColour + 1> blanks{};
  for (int row = 1; row <= VisibleRows(); ++row)
    for (int column = 1; column <= VisibleColumns(); ++column) {
      // The looks after the clear: the normal colours are the PC's then.
      const Look look = terminal::LookOf(screen[Index(row, column)], false, charset_);
      if (look.foreground == kAnyColour && look.background <= kDefaultColour)
        ++blanks[look.background];
    }
  uint8_t best = kDefaultColour;
  for (uint8_t c = 0; c < kDefaultColour; ++c)
    if (blanks[c] > blanks[best]) best = c;
  return best;
}

std::string FrameWriter::ClearTerminal(const Screen& screen) {
  std::string out;
  // Terminals fill an erase with the current background: default it, or
  // (where they are known to) set the one most blanks will be in.
  const uint8_t background = ClearBackground(screen);
  const Look blank{' ', kAnyColour, background};
  if (background != kDefaultColour) {
    out += PenChange(pen_, blank);
  } else if (!PenIsDefault()) {
    out += DefaultPen();
  }
  out += kClearScreen;
  shown_.fill(blank);
  known_.fill(true);
  at_ = {1, 1};
  clear_pending_ = repaint_pending_ = false;
  cleared_once_ = true;
  return out;
}

std::vector<FrameWriter::Span> FrameWriter::CollectChangedSpans(const Screen& screen) {
  const bool repaint = repaint_pending_;
  repaint_pending_ = false;
  std::vector<Span> spans;
  for (int i = 0; i < kCells; ++i) {
    const int row = i / kColumns + 1, column = i % kColumns + 1;
    const bool differs = !SameLook(shown_[i], LookOf(screen[i]));
    pending_[i] = false;
    if (row > VisibleRows() || column > VisibleColumns()) {
      // Off a small terminal: drawn once the terminal is large enough.
      if (differs) known_[i] = true;
      continue;
    }
    if (!differs && !(repaint && known_[i])) continue;
    if (IsUnwritableCorner(row, column)) {
      if (repaint) shown_[i] = Look{0, kAnyColour, kAnyColour};  // drawn anew below
      continue;
    }
    pending_[i] = true;
    if (!spans.empty() && spans.back().row == row && spans.back().last == column - 1) {
      spans.back().last = column;
    } else if (!spans.empty() && spans.back().row == row && JoinsRun(screen, spans.back(), column)) {
      // A few cells between that look as this one does: drawn again, they
      // make one run for REP or ECH to cover.
      for (int c = spans.back().last + 1; c < column; ++c) pending_[Index(row, c)] = true;
      spans.back().last = column;
    } else {
      spans.push_back({row, column, column});
    }
  }
  return spans;
}

bool FrameWriter::JoinsRun(const Screen& screen, const Span& before, int column) const {
  if (caps_.repeat == RepeatGlyphs::kNone && !caps_.erase_characters) return false;
  if (column - before.last - 1 > kMaxBridge) return false;
  const Look look = LookOf(screen[Index(before.row, column)]);
  if (!Repeatable(look) && look.foreground != kAnyColour) return false;
  for (int c = before.last + 1; c < column; ++c) {
    const int i = Index(before.row, c);
    if (!known_[i] || !SameLook(LookOf(screen[i]), look)) return false;
  }
  return true;
}

std::vector<FrameWriter::Order> FrameWriter::PlanDrawOrders(const std::vector<Span>& spans) {
  // Reading order: one group of every span.
  std::vector<Order> orders(1);
  orders[0].emplace_back();
  for (size_t r = 0; r < spans.size(); ++r) orders[0][0].push_back(r);
  if (spans.size() <= 1) return orders;
  // Each span its own group: the cheapest span next.
  if (spans.size() <= kMaxGroups) {
    orders.emplace_back();
    for (size_t r = 0; r < spans.size(); ++r) orders.back().push_back({r});
  }
  // Spans chained down a column, each chain a group: a bar that changes
  // colour is best written down its column, not across the rows.
  std::array<size_t, kCells> starting_at;  // the span that starts at a cell
  starting_at.fill(SIZE_MAX);
  for (size_t r = 0; r < spans.size(); ++r) starting_at[Index(spans[r].row, spans[r].first)] = r;
  std::vector<bool> chained(spans.size(), false);
  Order chains;
  for (size_t r = 0; r < spans.size(); ++r) {
    if (chained[r]) continue;
    chains.emplace_back();
    for (size_t c = r; c != SIZE_MAX;) {
      chains.back().push_back(c);
      chained[c] = true;
      const Span& span = spans[c];
      c = span.row < kRows ? starting_at[Index(span.row + 1, span.first)] : SIZE_MAX;
    }
  }
  if (chains.size() < spans.size() && chains.size() <= kMaxGroups)
    orders.push_back(std::move(chains));
  return orders;
}

std::string FrameWriter::DrawCheapestOrder(const Screen& screen, const std::vector<Span>& spans,
                                           const std::vector<Order>& orders) {
  // Each order is drawn by a copy of the writer; the copy that sent the
  // fewest bytes (the first of equals) becomes the writer.
  FrameWriter drawn = *this;
  std::string bytes;
  for (size_t o = 0; o < orders.size(); ++o) {
    FrameWriter trial = *this;
    std::string other = trial.DrawGroups(screen, spans, orders[o]);
    if (o == 0 || other.size() < bytes.size()) drawn = trial, bytes = std::move(other);
  }
  *this = drawn;
  return bytes;
}

std::string FrameWriter::PlaceCursor(const Cursor& cursor, bool place_hidden_cursor) {
  std::string out;
  const bool visible = cursor.shape == CursorShape::kUnderline;
  if (visible || place_hidden_cursor) {
    if (cursor.start_position) {
      // Back to where the terminal's cursor stood at start (saved with
      // ESC 7, which also saved the colours that ESC 8 brings back).
      if (!at_.at_start) {
        out += kRestoreCursor;
        LoseTrack();
        at_.at_start = true;
      }
    } else {
      const int row = std::clamp(cursor.row, 1, VisibleRows());
      const int column = std::clamp(cursor.column, 1, VisibleColumns());
      if (at_.row != row || at_.column != column) {
        AppendCursorMove(out, at_, row, column);
        at_ = {row, column};
      }
    }
  }
  if (visible && cursor_shapes_ && !shape_sent_) {
    out += kUnderlineCursor;
    shape_sent_ = true;
  }
  if (visible && cursor_visible_ != true) {
    out += kShowCursor;
    cursor_visible_ = true;
  }
  return out;
}

std::string FrameWriter::Render(const Screen& screen, const Cursor& cursor,
                                bool place_hidden_cursor) {
  return RenderView(TerminalView(screen, rows_), TerminalCursor(cursor, rows_),
                    place_hidden_cursor);
}

std::string FrameWriter::RenderView(const Screen& screen, const Cursor& cursor,
                                    bool place_hidden_cursor) {
  std::string out;
  // Hidden before the drawing, shown after it, so it is never seen moving.
  if (cursor.shape != CursorShape::kUnderline && cursor_visible_ != false) {
    out += kHideCursor;
    cursor_visible_ = false;
  }
  // A clear and a repaint is weighed once the terminal is the program's
  // own to clear, and only when the changes cost more than a byte per cell
  // (no repaint costs less).
  std::optional<FrameWriter> repainted;
  if (cleared_once_ && !clear_pending_) repainted = *this;
  std::string drawing = DrawChanges(screen);
  if (repainted &&
      drawing.size() > static_cast<size_t>(VisibleColumns() * VisibleRows())) {
    repainted->clear_pending_ = true;
    std::string other = repainted->DrawChanges(screen);
    if (other.size() < drawing.size()) *this = *repainted, drawing = std::move(other);
  }
  out += drawing;
  out += PlaceCursor(cursor, place_hidden_cursor);
  return out;
}

std::string FrameWriter::DrawChanges(const Screen& screen) {
  std::string out;
  if (clear_pending_) out += ClearTerminal(screen);
  const std::vector<Span> spans = CollectChangedSpans(screen);
  out += DrawCheapestOrder(screen, spans, PlanDrawOrders(spans));
  out += DrawCorner(screen);
  // Every drawing ends in the ASCII set: text written past the writer, and
  // whatever runs after the program, must not come out as lines.
  return out + LeaveLineDrawing(pen_);
}

std::optional<TerminalCell> FrameWriter::TwoCellsDrawnNext(const Screen& screen) const {
  // A clear overwrites every cell of the terminal.
  if (clear_pending_) return columns_ >= 3 ? std::optional<TerminalCell>({1, 1}) : std::nullopt;
  const Screen view = TerminalView(screen, rows_);
  const auto drawn = [&](int row, int column) {
    const int i = Index(row, column);
    return !SameLook(shown_[i], LookOf(view[i])) || (repaint_pending_ && known_[i]);
  };
  for (int row = 1; row <= VisibleRows(); ++row)
    for (int column = 1; column < VisibleColumns() && column + 2 <= columns_; ++column)
      if (drawn(row, column) && drawn(row, column + 1)) return TerminalCell{row, column};
  return std::nullopt;
}

std::string FrameWriter::Finish(const Screen& screen, const Cursor& cursor) {
  const bool cleared = std::all_of(screen.begin(), screen.end(), [](Cell c) {
    return IsBlank(c.character) && c.attribute == kNormalAttribute;
  });
  if (cleared_once_ && cleared) {
    giving_back_ = true;
    clear_pending_ = true;
  }
  std::string out = Render(screen, cursor, /*place_hidden_cursor=*/true);
  if (!PenIsDefault()) out += DefaultPen();
  return out;
}

std::string FrameWriter::DefaultPen() {
  pen_.known = true;
  pen_.foreground = pen_.background = kDefaultColour;
  return kDefaultPen;
}

}  // namespace terminal

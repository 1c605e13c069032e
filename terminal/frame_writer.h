// Screen memory to terminal bytes. The writer keeps the frame the terminal
// last showed and writes only the cells that look different, with the
// cheapest cursor moves and colour changes it can find, since the program is
// often run over slow links. Pure: it returns bytes and never writes them.
// Coordinates are 1-based, as in console.h.
#ifndef BUSYPLOT_TERMINAL_FRAME_WRITER_H_
#define BUSYPLOT_TERMINAL_FRAME_WRITER_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "terminal/charset.h"
#include "terminal/pen.h"

namespace terminal {

// Which glyphs REP (ESC [ n b: the last glyph n times more) repeats as
// written. Not every terminal that claims REP repeats every glyph: tmux 3.3
// under a TERM naming xterm repeats only ASCII and drops the repeats of any
// other glyph, older xterms only those below 256.
enum class RepeatGlyphs {
  kNone,   // no REP
  kAscii,  // only a glyph of one ASCII byte
  kAny,    // any glyph
};

// What a terminal does beyond what every terminal honours, as its
// description (terminfo) says or the terminal was seen to do: each lets the
// writer send fewer bytes. None is assumed where it is not known.
struct Capabilities {
  bool background_erase = false;  // an erase fills with the current background (bce)
  bool erase_characters = false;  // ECH, ESC [ n X
  RepeatGlyphs repeat = RepeatGlyphs::kNone;
  // Writing the last column moves the cursor to the next row at once, and
  // on the last row scrolls (ANSI.SYS and the terminals of a board's
  // callers): the bottom-right cell is never written (a blank there is
  // erased), and after the last column the cursor's row is not known.
  bool wraps_at_once = false;
};

// A cell of the terminal, 1-based.
struct TerminalCell {
  int row = 1;
  int column = 1;
};

class FrameWriter {
 public:
  // `shown` is what the terminal is taken to show at start: screen memory
  // as the program starts, so that a cell the program never writes is never
  // drawn and whatever the terminal showed there stays. `columns` x `rows`
  // is the terminal's size; only the top-left 80 x 25 of it is used (on
  // exactly 24 rows, the key line takes row 24: screen_rows.h).
  // `charset` is what the terminal reads (charset.h).
  FrameWriter(const console::Screen& shown, int columns, int rows, Charset charset = Charset::kUtf8);

  // The next Render first clears the whole terminal.
  void Clear();
  // The terminal changed size and may have moved or lost what it showed:
  // the next Render draws every cell the program owns again (after clearing
  // the terminal, once the program has cleared it).
  void Resize(int columns, int rows);
  // Bytes were written to the terminal past the writer (a line of text):
  // the cursor position and the colours are no longer known.
  void LoseTrack();

  // The bytes that make the terminal show `screen`, then put the cursor
  // where `cursor` says and show or hide it. A hidden cursor is left where
  // the drawing ended unless `place_hidden_cursor`: nobody sees it, and the
  // next drawing would only have to move it back.
  // After the program has cleared the terminal, a drawing that changes most
  // of the screen is sent as a clear and a repaint when that is shorter.
  std::string Render(const console::Screen& screen, const console::Cursor& cursor,
                     bool place_hidden_cursor = false);
  // A cell that the next Render of `screen` draws, and the one to its right
  // too, with a column of the terminal beyond both: a glyph or two written
  // there just before it (the start's trial of REP) leave no mark. None
  // where the next Render draws no two such cells.
  std::optional<TerminalCell> TwoCellsDrawnNext(const console::Screen& screen) const;
  // The run's last drawing: as Render (the cursor placed), and the
  // terminal's own colours given back: a screen the run has left cleared is
  // cleared in them, and the pen is reset.
  std::string Finish(const console::Screen& screen, const console::Cursor& cursor);
  // A line of text (code page 437 bytes) written past the screen memory, in
  // the terminal's charset; it leaves the terminal as it found it.
  std::string TextBytes(const std::string& cp437) const;
  // Whether to set the cursor's shape: a blinking underline whenever it is
  // shown, as the PC's. Off for terminals that would print the sequence
  // (the Linux console, whose cursor is an underline anyway).
  void SetCursorShapes(bool on) { cursor_shapes_ = on; }
  // What the terminal can do beyond the safe bytes (REP only in UTF-8). May
  // change between frames: the next Render uses it.
  void SetCapabilities(const Capabilities& caps);
  // Off: every cell in the terminal's own colours (a caller without ANSI
  // colour); the glyphs only.
  void SetColours(bool on) { colours_ = on; }
  // True once the underline shape has been sent: the terminal's own shape
  // must be put back at the end.
  bool ShapeChanged() const { return shape_sent_; }
  // True when the terminal's cursor is known to be showing now.
  bool CursorShown() const { return cursor_visible_ == true; }
  // True when the terminal is known to draw in its default colours now.
  bool PenIsDefault() const {
    return pen_.known && pen_.foreground == kDefaultColour && pen_.background == kDefaultColour;
  }

 private:
  static constexpr int kMaxBridge = 8;
  // The most groups of changed cells an order is looked for among; a full
  // screen beyond it goes in reading order. Each choice weighs the next
  // kGroupsWeighed groups.
  static constexpr size_t kMaxGroups = 400;
  static constexpr size_t kGroupsWeighed = 48;

  // Where the terminal's cursor stands; after writing the last column only
  // the row is sure, since terminals differ in what the column is then.
  struct Place {
    std::optional<int> row;
    std::optional<int> column;
    bool at_start = false;  // back where ESC 7 saved it at start
  };

  // The console's normal colours are the PC's grey on black once the
  // program has cleared the terminal (the PC screen is black, whatever the
  // terminal's own background); before that, and in the run's last clear,
  // they are the terminal's own.
  Look LookOf(console::Cell cell) const {
    Look look = terminal::LookOf(cell, !cleared_once_ || giving_back_, charset_);
    if (!colours_) {
      look.background = kDefaultColour;
      if (look.foreground != kAnyColour) look.foreground = kDefaultColour;
    }
    return look;
  }
  std::string PenChange(Pen& pen, const Look& look) const {
    return terminal::PenChange(pen, look, charset_ == Charset::kCp437);
  }
  // Whether CHA and VPA may be sent.
  bool ChaVpa() const;
  void AppendCursorMove(std::string& out, const Place& from, int row, int column) const;
  size_t CursorMoveLength(const Place& from, int row, int column) const;

  int VisibleColumns() const;
  int VisibleRows() const;
  // How to get the cursor to a cell: a move, or rewriting the few cells
  // between when that is shorter; and the pen and place it leaves.
  struct Entry {
    std::string bridge;  // the cells rewritten, when the entry is by them
    size_t length;       // bytes of the move or of the cells rewritten
    Pen pen;
    Place at;
    int bridged_from = 0;  // first column rewritten, 0 when none
  };
  Entry PlanEntry(const console::Screen& screen, int row, int column) const;
  // Cells to draw next to each other on a row: changed cells, or all the
  // cells of a repaint.
  struct Span {
    int row, first, last;
  };
  // Spans (indices into the spans of one Render) drawn one after another,
  // in their own order.
  using Group = std::vector<size_t>;
  // A way to draw a Render's spans: groups, each next the one cheapest to
  // reach from where the last ended.
  using Order = std::vector<Group>;

  // The steps of a Render: the erase of the whole terminal; the spans that
  // must be drawn (marked in pending_); the orders worth trying; drawing the
  // spans in whichever order sends the fewest bytes; and the cursor put in
  // place, shaped and shown.
  // Render of the screen as the terminal's rows show it (TerminalView):
  // every step below works in the terminal's rows.
  std::string RenderView(const console::Screen& screen, const console::Cursor& cursor,
                         bool place_hidden_cursor);
  std::string ClearTerminal(const console::Screen& screen);
  // The clear when one is due, then the spans.
  std::string DrawChanges(const console::Screen& screen);
  std::vector<Span> CollectChangedSpans(const console::Screen& screen);
  // Whether the cells between a span and a changed cell at `column` of its
  // row all look as that cell does (and the terminal has a shortcut for a
  // run of them).
  bool JoinsRun(const console::Screen& screen, const Span& before, int column) const;
  static std::vector<Order> PlanDrawOrders(const std::vector<Span>& spans);
  std::string DrawCheapestOrder(const console::Screen& screen, const std::vector<Span>& spans,
                                const std::vector<Order>& orders);
  std::string PlaceCursor(const console::Cursor& cursor, bool place_hidden_cursor);

  std::string DrawGroups(const console::Screen& screen, const std::vector<Span>& spans,
                         const Order& groups);
  // The group not `done` cheapest to reach among the next few from
  // `first_left`, the first left.
  size_t NextGroup(const console::Screen& screen, const std::vector<Span>& spans,
                   const Order& groups, const std::vector<bool>& done, size_t first_left) const;
  // The bytes to reach a span's first cell and set its colours.
  size_t EntryCost(const console::Screen& screen, const Span& span) const;
  void DrawSpan(std::string& out, const console::Screen& screen, const Span& span);
  // How many cells from `column` on, up to `last`, look alike.
  int RunLength(const console::Screen& screen, int row, int column, int last) const;
  // Draws one cell of a span that ends at column `last`.
  void DrawCell(std::string& out, const console::Screen& screen, int row, int column, int last);
  // Whether REP may repeat the look's glyph.
  bool Repeatable(const Look& look) const;
  // Draws `count` like cells from `column` on by a shortcut (REP, ECH, EL)
  // when one is shorter than the glyphs; false when none is.
  bool DrawRun(std::string& out, const console::Screen& screen, int row, int column, int count,
               int last);
  enum class Shortcut { kNone, kRepeat, kEraseLine, kEraseCharacters };
  // The shortcut for a run of `count` cells of `look` from `column` in a
  // span that ends at `last`, when one is shorter than the glyphs.
  Shortcut CheapestShortcut(const Look& look, int column, int count, int last) const;
  // The first column of the blanks that end a span, when an erase of the
  // run from `column` to `end` had better run on over them (the cells
  // between are drawn over it next); 0 when it had not.
  int EraseRunsOnFrom(const console::Screen& screen, const Look& look, int row, int column,
                      int end, int last) const;
  // A cell now shows `look`.
  void MarkDrawn(int index, const Look& look);
  // The cursor after a glyph written at `column`.
  void StepPast(int column);
  // Sets the terminal's default colours.
  std::string DefaultPen();
  // The background a clear leaves, and what it costs: with
  // background-colour erase, the screen's commonest blank one.
  uint8_t ClearBackground(const console::Screen& screen) const;
  // Whether the cell is the bottom-right one of a terminal that wraps at
  // once, which is never written.
  bool IsUnwritableCorner(int row, int column) const;
  // That cell: a blank erased in its colours, anything else left as it is.
  std::string DrawCorner(const console::Screen& screen);

  // Cells this Render has still to draw.
  std::array<bool, console::kCells> pending_{};

  Charset charset_;
  // What the terminal shows in each cell.
  std::array<Look, console::kCells> shown_;
  // Cells the program owns on the terminal: drawn at least once (or due to
  // be, outside a small terminal), or all of them after a clear.
  std::array<bool, console::kCells> known_{};
  int columns_;
  int rows_;
  bool clear_pending_ = false;
  bool repaint_pending_ = false;
  bool cleared_once_ = false;
  bool giving_back_ = false;
  Pen pen_;
  Place at_;
  std::optional<bool> cursor_visible_;
  bool cursor_shapes_ = false;
  Capabilities caps_;
  bool colours_ = true;
  bool shape_sent_ = false;
};

}  // namespace terminal

#endif  // BUSYPLOT_TERMINAL_FRAME_WRITER_H_

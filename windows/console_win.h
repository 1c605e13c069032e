// The console on the Windows console API: screen memory written as cells
// (code page 437 glyphs as Unicode, the PC attribute byte as the console's
// own), keys and mouse clicks read as input records, Ctrl-C, Ctrl-Break and
// the closing of the console window taken through a control handler. The
// console is given back as it was by the destructor.
#ifndef BUSYPLOT_WINDOWS_CONSOLE_WIN_H_
#define BUSYPLOT_WINDOWS_CONSOLE_WIN_H_

#include <deque>
#include <memory>
#include <string>

#include "console/console.h"
#include "windows/changed_rect.h"

namespace windows {

class LogWatch;

// True when standard input and standard output are both the console.
bool StartedOnConsole();

class WindowsConsole : public console::Console {
 public:
  // Takes over the console: input modes, the window made 80 x 25, the
  // control handler in. The PC screen is the 80 x 25 cells at the window's
  // top left; what they show is read into screen memory, and the console's
  // normal colours are the attribute under the cursor. Throws
  // std::runtime_error when standard input or output is no console. Only one
  // may exist at a time.
  WindowsConsole();
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  void Flush() override;
  // These end the run (RunEnded, 129, as a hang-up on a terminal) once the
  // console window is being closed, as do the key reads and key tests.
  void Wait(int milliseconds) override;
  void Tone(int hertz, int milliseconds) override;
  void Bell() override;
  console::Date Today() override;
  void EnableMouse(bool on) override;

  // Waits on `watch` (which must outlive the console, or be taken off with
  // nullptr) besides the keyboard: a change it reports is the run's change
  // input.
  void Watch(LogWatch* watch) { watch_ = watch; }

 protected:
  console::Input NextInput() override;
  bool InputWaiting() override;
  bool BreakPressed() override;
  void DiscardInput() override;
  void EmitLine(const std::string& text, const console::Cursor& line_start) override;
  void OnClear() override;

 private:
  struct System;  // handles and what is given back at the end
  void ThrowIfClosing();
  // Reads every input record waiting, without blocking.
  void ReadRecords();
  // The parts of a flush: the clear asked for, the cells that changed, the
  // cursor's place and shape.
  void ClearWindow();
  void WriteCells(const CellRect& changed);
  void PlaceCursor();
  // Scrolls the PC screen up a line, as the PC does after a line on its
  // last row.
  void ScrollUp();

  std::unique_ptr<System> system_;
  console::Screen shown_{};            // what the console shows
  bool repaint_all_ = false;  // shown_ is not to be trusted
  bool clear_pending_ = false;
  console::Cursor shown_cursor_{};
  bool cursor_known_ = false;
  std::deque<console::Input> keys_;
  LogWatch* watch_ = nullptr;
  bool mouse_on_ = false;
  unsigned long mouse_buttons_ = 0;  // the buttons held at the last report
};

}  // namespace windows

#endif  // BUSYPLOT_WINDOWS_CONSOLE_WIN_H_

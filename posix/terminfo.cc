#include "posix/terminfo.h"

#include <dlfcn.h>

#include <cstring>

namespace posix {
namespace {

// The few functions of libtinfo that are used, as its C interface declares
// them; declared here so that the build needs no curses header either.
using SetupTerm = int (*)(const char* term, int fd, int* error);
using GetFlag = int (*)(const char* name);
using GetString = char* (*)(const char* name);
using FreeTerminal = int (*)(void* terminal);
constexpr int kSetupDone = 0;  // setupterm's OK

// libtinfo, opened when it is wanted: the program stays one file that
// needs only the C library, and where the library is missing the terminal
// gets the safe bytes.
struct Terminfo {
  void* library = nullptr;
  SetupTerm setup = nullptr;
  GetFlag flag = nullptr;
  GetString string = nullptr;
  FreeTerminal free = nullptr;
  void** current = nullptr;  // cur_term, the entry setupterm loaded

  Terminfo() {
    for (const char* name : {"libtinfo.so.6", "libtinfo.so.5", "libtinfo.so"}) {
      library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (library != nullptr) break;
    }
    if (library == nullptr) return;
    setup = reinterpret_cast<decltype(setup)>(dlsym(library, "setupterm"));
    flag = reinterpret_cast<decltype(flag)>(dlsym(library, "tigetflag"));
    string = reinterpret_cast<decltype(string)>(dlsym(library, "tigetstr"));
    free = reinterpret_cast<decltype(free)>(dlsym(library, "del_curterm"));
    current = reinterpret_cast<void**>(dlsym(library, "cur_term"));
  }
  // Never closed: what setupterm keeps (its caches, the entry's strings)
  // stays reachable from the library's own variables, not leaked.
  Terminfo(const Terminfo&) = delete;
  Terminfo& operator=(const Terminfo&) = delete;

  bool Whole() const { return setup && flag && string && free && current; }

  // A string capability, or null when the entry has none.
  const char* String(const char* name) const {
    const char* value = string(name);
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
  }
};

bool Is(const char* value, const char* form) {
  return value != nullptr && std::strcmp(value, form) == 0;
}

}  // namespace

terminal::Capabilities TerminfoCapabilities(const char* term, int fd) {
  terminal::Capabilities caps;
  if (term == nullptr || *term == '\0') return caps;
  static const Terminfo terminfo;
  if (!terminfo.Whole()) return caps;
  int error = 0;
  // With an error pointer, setupterm prints nothing and does not exit.
  if (terminfo.setup(term, fd, &error) != kSetupDone) return caps;
  caps.background_erase = terminfo.flag("bce") > 0;
  // Only the forms the writer sends: ESC [ n X, and the glyph then
  // ESC [ n-1 b. An entry that names REP is taken to repeat ASCII glyphs
  // (see RepeatGlyphs): which others it repeats, only the terminal shows.
  caps.erase_characters = Is(terminfo.String("ech"), "\x1b[%p1%dX");
  if (Is(terminfo.String("rep"), "%p1%c\x1b[%p2%{1}%-%db"))
    caps.repeat = terminal::RepeatGlyphs::kAscii;
  terminfo.free(*terminfo.current);
  return caps;
}

}  // namespace posix

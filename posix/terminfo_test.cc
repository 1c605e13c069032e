#include "posix/terminfo.h"

#include <gtest/gtest.h>

namespace posix {
namespace {

// Entries of ncurses-base, as Debian installs it with libtinfo.
TEST(TerminfoTest, CapabilitiesComeFromTheEntryOfTerm) {
  struct Case {
    const char* term;
    bool bce, ech;
    terminal::RepeatGlyphs rep;
  };
  using terminal::RepeatGlyphs;
  // An entry's REP is taken to repeat ASCII glyphs only: which others the
  // terminal repeats, only the terminal shows.
  const Case cases[] = {
      {"xterm-256color", true, true, RepeatGlyphs::kAscii},
      {"linux", true, true, RepeatGlyphs::kNone},
      {"screen", false, false, RepeatGlyphs::kNone},  // GNU screen erases in the default colours
      {"no-such-terminal", false, false, RepeatGlyphs::kNone},
      {"", false, false, RepeatGlyphs::kNone},
      {nullptr, false, false, RepeatGlyphs::kNone},
  };
  for (const Case& c : cases) {
    const terminal::Capabilities caps = TerminfoCapabilities(c.term, -1);
    const char* name = c.term ? c.term : "(none)";
    EXPECT_EQ(caps.background_erase, c.bce) << name;
    EXPECT_EQ(caps.erase_characters, c.ech) << name;
    EXPECT_EQ(caps.repeat, c.rep) << name;
  }
}

}  // namespace
}  // namespace posix

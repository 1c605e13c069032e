#include "posix/terminfo.h"

#include <gtest/gtest.h>

namespace posix {
namespace {

// Entries of ncurses-base, as Debian installs it with libtinfo.
TEST(TerminfoTest, CapabilitiesComeFromTheEntryOfTerm) {
  struct Case {
    const char* term;
    bool bce, ech, rep;
  };
  const Case cases[] = {
      {"xterm-256color", true, true, true},
      {"linux", true, true, false},
      {"screen", false, false, false},  // GNU screen erases in the default colours
      {"no-such-terminal", false, false, false},
      {"", false, false, false},
      {nullptr, false, false, false},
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

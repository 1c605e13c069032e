#include "posix/terminfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace posix {
namespace {

using terminal::Capabilities;
using terminal::RepeatGlyphs;

bool Same(const Capabilities& a, const Capabilities& b) {
  return a.background_erase == b.background_erase && a.erase_characters == b.erase_characters &&
         a.repeat == b.repeat;
}

std::string Describe(const Capabilities& c) {
  return std::string("bce ") + (c.background_erase ? "yes" : "no") + ", ech " +
         (c.erase_characters ? "yes" : "no") + ", rep " +
         std::to_string(static_cast<int>(c.repeat));
}

constexpr Capabilities kXterm{true, true, RepeatGlyphs::kAscii};  // xterm-256color
constexpr Capabilities kLinux{true, true, RepeatGlyphs::kNone};
constexpr Capabilities kNothing{};

// Entries of ncurses-base, as Debian installs them (xterm-256color in the
// format with 32-bit numbers, linux and screen in the legacy one).
TEST(TerminfoTest, CapabilitiesComeFromTheEntryOfTerm) {
  struct Case {
    const char* term;
    Capabilities caps;
  };
  // An entry's REP is taken to repeat ASCII glyphs only: which others the
  // terminal repeats, only the terminal shows.
  const Case cases[] = {
      {"xterm-256color", kXterm},
      {"linux", kLinux},
      {"screen", kNothing},  // GNU screen erases in the default colours
      {"no-such-terminal", kNothing},
      {"", kNothing},
      {nullptr, kNothing},
      // Not a name: never a path to some other file.
      {"../l/linux", kNothing},
      {"..", kNothing},
  };
  for (const Case& c : cases) {
    const Capabilities caps = TerminfoCapabilities(c.term);
    EXPECT_TRUE(Same(caps, c.caps)) << (c.term ? c.term : "(none)") << ": " << Describe(caps);
  }
}

// The compiled entry of a system terminal, as the tests find it.
std::string SystemEntry(const std::string& name) {
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::ifstream in(std::string(dir) + "/" + name[0] + "/" + name, std::ios::binary);
    if (!in) continue;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  ADD_FAILURE() << "no entry of " << name;
  return "";
}

TEST(TerminfoTest, BytesThatAreNoEntryGiveNothing) {
  for (const char* term : {"xterm-256color", "linux"}) {
    const std::string entry = SystemEntry(term);
    ASSERT_TRUE(ParseTerminfo(entry).has_value()) << term;
    // Cut anywhere before the string table's end: not an entry.
    for (size_t size : {size_t{0}, size_t{5}, size_t{12}, size_t{100}, entry.size() / 2})
      EXPECT_FALSE(ParseTerminfo(entry.substr(0, size)).has_value()) << term << " cut at " << size;
    std::string wrong_magic = entry;
    wrong_magic[0] = 'x';
    EXPECT_FALSE(ParseTerminfo(wrong_magic).has_value()) << term;
  }
}

// Sets environment variables for a test, and puts them back after it.
class Environment {
 public:
  void Set(const char* name, const std::string& value) {
    Keep(name);
    setenv(name, value.c_str(), 1);
  }
  void Unset(const char* name) {
    Keep(name);
    unsetenv(name);
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  void Keep(const char* name) {
    const char* value = getenv(name);
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A directory of the test's own, under the test's temporary directory.
std::string MakeDirectory(const std::string& path) {
  mkdir(path.c_str(), 0755);
  return path;
}

void WriteEntry(const std::string& directory, const std::string& folder, const std::string& bytes) {
  MakeDirectory(directory);
  MakeDirectory(directory + "/" + folder);
  std::ofstream(directory + "/" + folder + "/bp-test", std::ios::binary) << bytes;
}

// The entry is looked for as the terminfo library does: $TERMINFO,
// ~/.terminfo, $TERMINFO_DIRS in its order, the system's directories; the
// first that reads as an entry holds.
TEST(TerminfoTest, EntriesAreFoundInTheLibrarysOrder) {
  const std::string xterm = SystemEntry("xterm-256color"), linux = SystemEntry("linux"),
                    screen = SystemEntry("screen"), broken = xterm.substr(0, 40);
  struct Case {
    const char* name;
    // The entry of "bp-test" in $TERMINFO, ~/.terminfo, the two of
    // $TERMINFO_DIRS (empty: none).
    std::string terminfo, home, dirs_first, dirs_second;
    Capabilities expected;
  };
  const Case cases[] = {
      {"TERMINFO first", xterm, linux, screen, screen, kXterm},
      {"then the home directory's", "", linux, xterm, xterm, kLinux},
      {"then TERMINFO_DIRS in order", "", "", linux, xterm, kLinux},
      {"its second directory", "", "", "", xterm, kXterm},
      {"an entry that does not read is passed over", broken, broken, "", linux, kLinux},
      {"none anywhere", "", "", "", "", kNothing},
  };
  const std::string root = MakeDirectory(testing::TempDir() + "/terminfo_order");
  int n = 0;
  for (const Case& c : cases) {
    const std::string base = MakeDirectory(root + "/" + std::to_string(n++));
    const std::string terminfo = base + "/terminfo", home = base + "/home",
                      first = base + "/first", second = base + "/second";
    MakeDirectory(home);
    if (!c.terminfo.empty()) WriteEntry(terminfo, "b", c.terminfo);
    if (!c.home.empty()) WriteEntry(home + "/.terminfo", "b", c.home);
    // Where file names ignore case, the folder is the letter's number.
    if (!c.dirs_first.empty()) WriteEntry(first, "62", c.dirs_first);
    if (!c.dirs_second.empty()) WriteEntry(second, "b", c.dirs_second);
    Environment env;
    env.Set("TERMINFO", terminfo);
    env.Set("HOME", home);
    env.Set("TERMINFO_DIRS", first + ":" + second);
    const Capabilities caps = TerminfoCapabilities("bp-test");
    EXPECT_TRUE(Same(caps, c.expected)) << c.name << ": " << Describe(caps);
  }
}

TEST(TerminfoTest, DirectoriesFollowTheVariables) {
  Environment env;
  env.Set("TERMINFO", "/t");
  env.Set("HOME", "/h");
  env.Set("TERMINFO_DIRS", "/a::/b");
  const std::vector<std::string> expected = {
      "/t", "/h/.terminfo", "/a", "/usr/share/terminfo", "/b",
      "/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
  EXPECT_EQ(TerminfoDirectories(), expected);
  env.Unset("TERMINFO");
  env.Unset("HOME");
  env.Unset("TERMINFO_DIRS");
  const std::vector<std::string> system = {"/etc/terminfo", "/lib/terminfo",
                                           "/usr/share/terminfo"};
  EXPECT_EQ(TerminfoDirectories(), system);
}

}  // namespace
}  // namespace posix

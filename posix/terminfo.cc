// The compiled terminfo entry of a terminal, read without the terminfo
// library: only three capabilities are wanted, and loading the library took
// longer than drawing the first frame.
#include "posix/terminfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace posix {
namespace {

// term(5): the header's magic numbers, and the index of each capability
// read among the entry's booleans and strings (the order of the standard
// capabilities, as term.h lists them).
constexpr int kLegacyMagic = 0432;
constexpr int kWideMagic = 01036;  // numbers of 32 bits
constexpr int kBackgroundEraseFlag = 28;  // bce
constexpr int kEraseCharsString = 37;     // ech
constexpr int kRepeatCharString = 121;    // rep
// No entry is larger; the legacy format allows 4096 bytes.
constexpr size_t kMaxEntry = 32768;

// The system's directories, where Debian's terminfo library looks.
constexpr const char* kSystemDirectories[] = {"/etc/terminfo", "/lib/terminfo",
                                              "/usr/share/terminfo"};
constexpr const char* kDefaultDirectory = "/usr/share/terminfo";

// A little-endian 16-bit number of the entry, signed as term(5) stores it.
int Short(std::string_view bytes, size_t at) {
  const auto low = static_cast<uint8_t>(bytes[at]), high = static_cast<uint8_t>(bytes[at + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(low | high << 8));
}

// The entry's sections, as offsets into it.
struct Layout {
  int booleans = 0, strings = 0;
  size_t boolean_at = 0, offsets_at = 0, table_at = 0, table_size = 0;
};

std::optional<Layout> LayoutOf(std::string_view entry) {
  constexpr size_t kHeader = 12;
  if (entry.size() < kHeader) return std::nullopt;
  const int magic = Short(entry, 0);
  if (magic != kLegacyMagic && magic != kWideMagic) return std::nullopt;
  const int names = Short(entry, 2), booleans = Short(entry, 4), numbers = Short(entry, 6),
            strings = Short(entry, 8), table = Short(entry, 10);
  if (names < 0 || booleans < 0 || numbers < 0 || strings < 0 || table < 0) return std::nullopt;
  Layout layout;
  layout.booleans = booleans;
  layout.strings = strings;
  layout.boolean_at = kHeader + static_cast<size_t>(names);
  size_t at = layout.boolean_at + static_cast<size_t>(booleans);
  at += at % 2;  // numbers start on an even byte
  at += static_cast<size_t>(numbers) * (magic == kWideMagic ? 4 : 2);
  layout.offsets_at = at;
  layout.table_at = at + static_cast<size_t>(strings) * 2;
  layout.table_size = static_cast<size_t>(table);
  if (layout.table_at + layout.table_size > entry.size()) return std::nullopt;
  return layout;
}

bool Flag(std::string_view entry, const Layout& layout, int index) {
  return index < layout.booleans && entry[layout.boolean_at + static_cast<size_t>(index)] == 1;
}

// A string capability (without its closing NUL); nothing when it is
// absent, cancelled or does not lie in the string table.
std::optional<std::string_view> String(std::string_view entry, const Layout& layout,
                                       int index) {
  if (index >= layout.strings) return std::nullopt;
  const int offset = Short(entry, layout.offsets_at + 2 * static_cast<size_t>(index));
  if (offset < 0 || static_cast<size_t>(offset) >= layout.table_size) return std::nullopt;
  const std::string_view table = entry.substr(layout.table_at, layout.table_size);
  const size_t end = table.find('\0', static_cast<size_t>(offset));
  if (end == std::string_view::npos) return std::nullopt;
  return table.substr(static_cast<size_t>(offset), end - static_cast<size_t>(offset));
}

// The whole of a small file; nothing when it cannot be read or is too large
// to be an entry.
std::optional<std::string> ReadEntryFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 && bytes.size() <= kMaxEntry)
    bytes.append(buffer, static_cast<size_t>(n));
  close(fd);
  if (n < 0 || bytes.size() > kMaxEntry) return std::nullopt;
  return bytes;
}

// A name that is a file's name within a directory.
bool PlainName(const char* term) {
  return term != nullptr && *term != '\0' && std::strcmp(term, ".") != 0 &&
         std::strcmp(term, "..") != 0 && std::strchr(term, '/') == nullptr;
}

// The entry of `term` in `directory`: under its first letter, or (where
// file names ignore case) the letter's number in hexadecimal.
std::optional<std::string> EntryIn(const std::string& directory, const char* term) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& folder : {std::string(1, term[0]), std::string(hex)}) {
    std::optional<std::string> entry = ReadEntryFile(directory + "/" + folder + "/" + term);
    if (entry) return entry;
  }
  return std::nullopt;
}

const char* Variable(const char* name, bool trusted) {
  const char* value = trusted ? std::getenv(name) : nullptr;
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::vector<std::string> TerminfoDirectories() {
  // As the library: with another user's rights, the user's variables would
  // choose what the program reads.
  const bool trusted = getuid() == geteuid() && getgid() == getegid();
  std::vector<std::string> directories;
  if (const char* terminfo = Variable("TERMINFO", trusted)) directories.emplace_back(terminfo);
  if (const char* home = Variable("HOME", trusted))
    directories.push_back(std::string(home) + "/.terminfo");
  if (const char* dirs = Variable("TERMINFO_DIRS", trusted)) {
    const std::string_view list(dirs);
    for (size_t start = 0;;) {
      const size_t colon = list.find(':', start);
      const std::string_view one = list.substr(start, colon - start);
      directories.emplace_back(one.empty() ? kDefaultDirectory : one);
      if (colon == std::string_view::npos) break;
      start = colon + 1;
    }
  }
  for (const char* system : kSystemDirectories) directories.emplace_back(system);
  return directories;
}

std::optional<terminal::Capabilities> ParseTerminfo(std::string_view entry) {
  const std::optional<Layout> layout = LayoutOf(entry);
  if (!layout) return std::nullopt;
  terminal::Capabilities caps;
  caps.background_erase = Flag(entry, *layout, kBackgroundEraseFlag);
  // Only the forms the writer sends: ESC [ n X, and the glyph then
  // ESC [ n-1 b. An entry that names REP is taken to repeat ASCII glyphs
  // (see RepeatGlyphs): which others it repeats, only the terminal shows.
  caps.erase_characters = String(entry, *layout, kEraseCharsString) == "\x1b[%p1%dX";
  if (String(entry, *layout, kRepeatCharString) == "%p1%c\x1b[%p2%{1}%-%db")
    caps.repeat = terminal::RepeatGlyphs::kAscii;
  return caps;
}

terminal::Capabilities TerminfoCapabilities(const char* term) {
  if (!PlainName(term)) return {};
  // The first entry that reads as one is the terminal's, as in the library.
  for (const std::string& directory : TerminfoDirectories()) {
    const std::optional<std::string> file = EntryIn(directory, term);
    if (!file) continue;
    if (std::optional<terminal::Capabilities> caps = ParseTerminfo(*file)) return *caps;
  }
  return {};
}

}  // namespace posix

// The character sets the terminal writer can speak. Screen memory is always
// code page 437 cells; only the writer turns them into a terminal's bytes.
#ifndef BUSYPLOT_TERMINAL_CHARSET_H_
#define BUSYPLOT_TERMINAL_CHARSET_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace terminal {

enum class Charset : uint8_t {
  kUtf8,   // the code page 437 glyphs as their Unicode forms
  kCp437,  // the code page 437 bytes themselves, bold for bright foregrounds
  kVt100,  // ASCII and the VT100 line-drawing set: any terminal, any locale
  kAscii,  // 7-bit ASCII only: | - + for lines, # for blocks (cells of
           // their colour where colours show)
};

// Every charset, in the order the usage lists them.
inline constexpr Charset kCharsets[] = {Charset::kUtf8, Charset::kCp437, Charset::kVt100,
                                        Charset::kAscii};

// "utf8", "cp437", "vt100" or "ascii" (as an option names them); nothing
// otherwise.
std::optional<Charset> ParseCharset(std::string_view name);
// The name ParseCharset reads.
std::string_view CharsetName(Charset charset);
// The charset for a locale's codeset (nl_langinfo(CODESET)): UTF-8 for a
// UTF-8 codeset however it is spelled, the VT100 set for any other.
Charset CharsetForCodeset(std::string_view codeset);

}  // namespace terminal

#endif  // BUSYPLOT_TERMINAL_CHARSET_H_

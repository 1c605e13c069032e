// Names of the writer's character sets and the locale's default.
#include "terminal/charset.h"

#include <cctype>
#include <string>

namespace terminal {

std::optional<Charset> ParseCharset(std::string_view name) {
  for (const Charset c : kCharsets)
    if (name == CharsetName(c)) return c;
  return std::nullopt;
}

std::string_view CharsetName(Charset charset) {
  switch (charset) {
    case Charset::kUtf8: return "utf8";
    case Charset::kCp437: return "cp437";
    case Charset::kVt100: return "vt100";
    case Charset::kAscii: return "ascii";
  }
  return "utf8";
}

Charset CharsetForCodeset(std::string_view codeset) {
  // glibc says "UTF-8"; other systems "utf8", "UTF8" or "utf-8".
  std::string folded;
  for (char c : codeset)
    if (c != '-' && c != '_') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded == "utf8" ? Charset::kUtf8 : Charset::kVt100;
}

}  // namespace terminal

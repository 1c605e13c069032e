// The drop files' lines: each kind's own numbers, checked line by line.
#include "door/drop_file.h"

#include <cctype>
#include <vector>

namespace door {
namespace {

// The lines of `text`, each without its CR; a DOS end-of-file mark (Ctrl-Z)
// and the blank lines after the last one are not lines.
std::vector<std::string> LinesOf(std::string_view text) {
  // The cut falls at the first Ctrl-Z wherever it stands, so bytes after it never count as lines:
  // "5\n\x1a\x1a" gives the one line "5".
  const size_t eof = text.find('\x1a');
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  // Only blank lines at the end go. Those between others stay as empty strings, because the
  // readers find a value by its line number and a dropped line would shift the ones after it.
  while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos)
    lines.pop_back();
  return lines;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A line's number: decimal digits, blanks around them; nothing otherwise
// (or above a billion).
std::optional<long> NumberOf(const std::string& line) {
  const std::string digits = Trimmed(line);
  // Nine digits keep the value at 999999999 or less, which fits a 32-bit long, so the sum below
  // cannot overflow. Leading zeros count towards the nine, and a sign is no digit: "-3" gives
  // nothing.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  long value = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Reads the number on line `n` (1-based) into `value`; false, with the
// refusal said in `reading`, when it holds none.
bool TakeNumber(const std::vector<std::string>& lines, size_t n, const char* what, long& value,
                DropFileReading& reading) {
  // `n` is not checked against the lines held, so the readers must compare the line count first.
  const std::optional<long> number = NumberOf(lines[n - 1]);
  if (number) {
    value = *number;
    return true;
  }
  reading.refusal = "line " + std::to_string(n) + " (" + what + ") is no number: '" +
                    Trimmed(lines[n - 1]).substr(0, 40) + "'";
  return false;
}

std::string TooShort(size_t lines, const char* wanted) {
  return std::to_string(lines) + (lines == 1 ? " line" : " lines") + ", not " + wanted;
}

void ReadDoor32(const std::vector<std::string>& lines, DropFileReading& reading) {
  DropFile& file = reading.file;
  if (lines.size() < 11) {
    reading.refusal = TooShort(lines.size(), "the 11 of DOOR32.SYS");
    return;
  }
  long link = 0, handle = 0, minutes = 0, emulation = 0;
  // The chain stops at the first line that holds no number, so the refusal names that line and
  // none of the fields below is set. The handle must be a number even for a local caller, where it
  // goes unused.
  if (!TakeNumber(lines, 1, "the link type", link, reading) ||
      !TakeNumber(lines, 2, "the link's handle", handle, reading) ||
      !TakeNumber(lines, 9, "minutes left", minutes, reading) ||
      !TakeNumber(lines, 10, "the emulation", emulation, reading))
    return;
  file.minutes_left = static_cast<int>(minutes);
  file.ansi = emulation != 0;
  if (link == 0) {
    file.link = Link::kStandardIo;  // a local caller, at the board's own screen
  } else if (link == 2) {
    file.link = Link::kTelnet;
    file.socket = handle;
  } else {
    // The numbers were checked first, so a serial link with damaged minutes is refused as a
    // damaged file, with `link_refused` left false.
    reading.link_refused = true;
    reading.refusal = link == 1 ? "link type 1 (a serial port) cannot be served: only a telnet "
                                  "socket (2) or standard input and output (0)"
                                : "link type " + std::to_string(link) + " is not known";
  }
}

void ReadDoorSys(const std::vector<std::string>& lines, DropFileReading& reading) {
  DropFile& file = reading.file;
  // Exactly 31 lines or at least 52: a file of 40 is taken for neither form, while one longer than
  // 52 is read by the same line numbers.
  if (lines.size() != 31 && lines.size() < 52) {
    reading.refusal = TooShort(lines.size(), "the 52 (or 31) of DOOR.SYS");
    return;
  }
  long minutes = 0, page = 0;
  if (!TakeNumber(lines, 19, "minutes left", minutes, reading) ||
      !TakeNumber(lines, 21, "the page length", page, reading))
    return;
  const std::string graphics = Upper(Trimmed(lines[19]));
  if (graphics != "GR" && graphics != "NG") {
    reading.refusal = "line 20 (graphics) is neither GR nor NG: '" + graphics.substr(0, 40) + "'";
    return;
  }
  file.minutes_left = static_cast<int>(minutes);
  file.ansi = graphics == "GR";
  // A page length of 0, or from 1000 up, is no error: `page_rows` stays empty and the rest of the
  // file still serves.
  if (page > 0 && page < 1000) file.page_rows = static_cast<int>(page);
}

void ReadDorinfo(const std::vector<std::string>& lines, DropFileReading& reading) {
  DropFile& file = reading.file;
  if (lines.size() < 12) {
    reading.refusal = TooShort(lines.size(), "the 13 of DORINFO1.DEF");
    return;
  }
  long graphics = 0, minutes = 0;
  if (!TakeNumber(lines, 10, "graphics", graphics, reading) ||
      !TakeNumber(lines, 12, "minutes left", minutes, reading))
    return;
  file.minutes_left = static_cast<int>(minutes);
  file.ansi = graphics != 0;
}

}  // namespace

std::optional<DropFileKind> KindOfName(std::string_view path) {
  // Either slash ends a directory, on whatever system; a path with neither is taken whole as the
  // name.
  const size_t slash = path.find_last_of("/\\");
  const std::string name = Upper(slash == std::string_view::npos ? path : path.substr(slash + 1));
  if (name == "DOOR32.SYS") return DropFileKind::kDoor32;
  if (name == "DOOR.SYS") return DropFileKind::kDoorSys;
  // DORINFO1.DEF, or the node's own letter or digit in place of the 1.
  if (name.size() == 12 && name.compare(0, 7, "DORINFO") == 0 && name.compare(8, 4, ".DEF") == 0 &&
      std::isalnum(static_cast<unsigned char>(name[7])))
    return DropFileKind::kDorinfo;
  return std::nullopt;
}

// The name is judged before the text, so for an unknown name the text is never looked at and
// `file` keeps its defaults. The readers report failure through `refusal`; test that before using
// `file`, whose kind is set even when its lines are refused.
DropFileReading ReadDropFile(std::string_view path, std::string_view text) {
  DropFileReading reading;
  const std::optional<DropFileKind> kind = KindOfName(path);
  if (!kind) {
    reading.refusal = "not a drop file: DOOR32.SYS, DOOR.SYS or DORINFO1.DEF";
    return reading;
  }
  reading.file.kind = *kind;
  const std::vector<std::string> lines = LinesOf(text);
  switch (*kind) {
    case DropFileKind::kDoor32:
      ReadDoor32(lines, reading);
      break;
    case DropFileKind::kDoorSys:
      ReadDoorSys(lines, reading);
      break;
    case DropFileKind::kDorinfo:
      ReadDorinfo(lines, reading);
      break;
  }
  return reading;
}

}  // namespace door

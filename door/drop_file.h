// The drop file a board writes for a door: DOOR32.SYS, DOOR.SYS (its 52-
// and 31-line forms) or DORINFO1.DEF, told apart by the file's name in any
// case, its lines ending CR LF or LF. Only what the graph for a caller needs
// is read: the caller's link, the minutes left, ANSI or plain ASCII, the
// page length. Pure: the caller reads the file.
#ifndef BUSYPLOT_DOOR_DROP_FILE_H_
#define BUSYPLOT_DOOR_DROP_FILE_H_

#include <optional>
#include <string>
#include <string_view>

namespace door {

enum class DropFileKind { kDoor32, kDoorSys, kDorinfo };

// How the caller is reached.
enum class Link {
  kStandardIo,  // standard input and output: a pty the board made, or a pipe
  kTelnet,      // a telnet socket, by the number the drop file gives
};

struct DropFile {
  DropFileKind kind = DropFileKind::kDoor32;
  Link link = Link::kStandardIo;
  long socket = -1;  // the telnet socket (a descriptor, or a Windows handle)
  int minutes_left = 0;
  bool ansi = true;               // false: plain ASCII, no colour
  std::optional<int> page_rows;   // DOOR.SYS's page length, when it gives one
};

// A drop file read, or why it cannot serve: `refusal` empty when `file`
// holds it. A link that cannot be served (a serial port, a link type not
// known) sets `link_refused`; anything else refused is a damaged file or
// one of no known kind.
struct DropFileReading {
  DropFile file;
  std::string refusal;
  bool link_refused = false;
};

// The kind a file's name (its last path component, any case) says, or
// nothing for another name.
std::optional<DropFileKind> KindOfName(std::string_view path);

// Reads the text of the file at `path` (its name tells the kind).
DropFileReading ReadDropFile(std::string_view path, std::string_view text);

}  // namespace door

#endif  // BUSYPLOT_DOOR_DROP_FILE_H_

// Telnet on the caller's socket: the caller's commands taken out of what
// it sends (WILL, WONT, DO, DONT, SB ... SE and the two-byte ones), its
// window size (NAWS) noted, CR NUL and CR LF read as the one CR of Enter;
// and every 0xFF sent doubled. Pure: the door console reads and writes.
#ifndef BUSYPLOT_DOOR_TELNET_H_
#define BUSYPLOT_DOOR_TELNET_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace door {

inline constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
inline constexpr uint8_t kSb = 250, kSe = 240;
inline constexpr uint8_t kNaws = 31;  // negotiate about window size

// Asks the caller's program for its window size (IAC DO NAWS).
inline constexpr std::string_view kAskWindowSize{"\xff\xfd\x1f", 3};

// Takes the telnet commands out of a caller's bytes, read in pieces as
// they come: a command cut at the end of one piece is finished by the next.
class TelnetInput {
 public:
  // The caller's data bytes of `bytes`, appended to `data`.
  void Filter(std::string_view bytes, std::string& data);
  // The window size the caller last told (NAWS); 0 until it has.
  int columns() const { return columns_; }
  int rows() const { return rows_; }

 private:
  void TakeByte(uint8_t byte, std::string& data);
  void EndSubnegotiation();

  enum class State { kData, kCommand, kOption, kSub, kSubCommand };
  State state_ = State::kData;
  bool after_cr_ = false;  // an LF or NUL next belongs to this CR
  std::string sub_;        // the option and bytes of an SB ... SE
  int columns_ = 0, rows_ = 0;
};

// `bytes` with every 0xFF doubled, as telnet sends the data byte 255.
std::string TelnetEscaped(std::string_view bytes);

}  // namespace door

#endif  // BUSYPLOT_DOOR_TELNET_H_

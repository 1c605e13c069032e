// The telnet filter: a byte at a time through the states of RFC 854's
// commands, with NAWS (RFC 1073) read from its subnegotiation.
#include "door/telnet.h"

namespace door {
namespace {

// A subnegotiation longer than this is no window size: the rest is dropped.
constexpr size_t kLongestSub = 64;

}  // namespace

void TelnetInput::Filter(std::string_view bytes, std::string& data) {
  for (char c : bytes) TakeByte(static_cast<uint8_t>(c), data);
}

void TelnetInput::TakeByte(uint8_t byte, std::string& data) {
  switch (state_) {
    case State::kData:
      if (byte == kIac) {
        state_ = State::kCommand;
        return;
      }
      if (after_cr_ && (byte == '\n' || byte == '\0')) {
        after_cr_ = false;
        return;
      }
      after_cr_ = byte == '\r';
      data += static_cast<char>(byte);
      return;
    case State::kCommand:
      if (byte == kIac) {
        after_cr_ = false;
        data += static_cast<char>(kIac);
        state_ = State::kData;
      } else if (byte >= kWill && byte <= kDont) {
        state_ = State::kOption;
      } else if (byte == kSb) {
        sub_.clear();
        state_ = State::kSub;
      } else {
        state_ = State::kData;  // NOP, GA, AYT, a stray SE ...: two bytes
      }
      return;
    case State::kOption:
      state_ = State::kData;
      return;
    case State::kSub:
      if (byte == kIac) state_ = State::kSubCommand;
      else if (sub_.size() < kLongestSub) sub_ += static_cast<char>(byte);
      return;
    case State::kSubCommand:
      if (byte == kIac) {
        if (sub_.size() < kLongestSub) sub_ += static_cast<char>(kIac);
        state_ = State::kSub;
      } else {
        // SE, or anything else that ends it (a command cut short).
        EndSubnegotiation();
        state_ = State::kData;
      }
      return;
  }
}

void TelnetInput::EndSubnegotiation() {
  if (sub_.size() != 5 || static_cast<uint8_t>(sub_[0]) != kNaws) return;
  const auto word = [this](size_t at) {
    return static_cast<uint8_t>(sub_[at]) * 256 + static_cast<uint8_t>(sub_[at + 1]);
  };
  columns_ = word(1);
  rows_ = word(3);
}

std::string TelnetEscaped(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    out += c;
    if (static_cast<uint8_t>(c) == kIac) out += c;
  }
  return out;
}

}  // namespace door

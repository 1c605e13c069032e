// The checks behind the fuzz targets: each takes any bytes, runs one part of
// the program on them and throws Finding when a property fails. The libFuzzer
// targets and the regression test call the same functions.
#ifndef BUSYPLOT_FUZZ_FUZZ_ENTRIES_H_
#define BUSYPLOT_FUZZ_FUZZ_ENTRIES_H_

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace fuzz {

// A property that does not hold, with what was seen.
struct Finding : std::runtime_error {
  explicit Finding(const std::string& what) : std::runtime_error(what) {}
};

// The key decoder on bytes cut into pieces at points taken from the input,
// some of them pauses (idle): keys or nothing, every byte settled, the same
// keys in pieces as in one piece when no pause comes between.
void CheckKeyDecoder(const uint8_t* data, size_t size);

// A record and a date, then the start-up computation (Today, the step back,
// the day count, the scale, the capping), the levels, one step up and one
// down, and the drawing of the graph screen.
void CheckStartUp(const uint8_t* data, size_t size);

// A whole run on the in-memory console with keys from the input, in a
// scratch directory holding TIMELOG.BBS: it ends, the cursor stays on the
// screen, the exit code and its line agree, and the file holds its old bytes
// or a whole record of this run.
void CheckWholeRun(const uint8_t* data, size_t size);

// The door console (telnet, ASCII and the page length as the first byte
// says) on a caller's bytes in pieces, then a hang-up: it ends by the
// hang-up or its limits, and sends only ANSI-BBS sequences, every 255
// doubled on telnet.
void CheckDoor(const uint8_t* data, size_t size);

}  // namespace fuzz

#endif  // BUSYPLOT_FUZZ_FUZZ_ENTRIES_H_

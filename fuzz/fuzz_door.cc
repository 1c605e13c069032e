// libFuzzer target: see CheckDoor in fuzz_entries.h.
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::RunFuzzTarget(fuzz::CheckDoor, data, size);
}

// The body of a libFuzzer target: a finding is printed and aborts, so that
// libFuzzer keeps the input that caused it.
#ifndef BUSYPLOT_FUZZ_FUZZ_TARGET_H_
#define BUSYPLOT_FUZZ_FUZZ_TARGET_H_

#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_entries.h"

namespace fuzz {

inline int RunFuzzTarget(void (*check)(const uint8_t*, size_t), const uint8_t* data, size_t size) {
  try {
    check(data, size);
  } catch (const Finding& finding) {
    std::fprintf(stderr, "finding: %s\n", finding.what());
    std::abort();
  }
  return 0;
}

}  // namespace fuzz

#endif  // BUSYPLOT_FUZZ_FUZZ_TARGET_H_

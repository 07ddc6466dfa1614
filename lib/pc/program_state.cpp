#include "pc/program_state.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace pc {
namespace {

// Filled while the program's files are initialised, before main: a fixed
// table, so that no allocation can fail before the program can report it.
constexpr size_t kMostResets = 32;
std::array<StateReset, kMostResets> resets{};
size_t resetCount = 0;

}  // namespace

bool RegisterStateReset(StateReset reset) {
  if (resetCount == kMostResets) {
    std::fputs("more program-wide states than the table of their resets holds\n", stderr);
    std::abort();  // a build fault, met at every start
  }
  resets[resetCount++] = reset;
  return true;
}

void ResetProgramState() {
  for (size_t i = 0; i < resetCount; ++i) resets[i]();
}

}  // namespace pc

#include "pc/program_state.h"

#include <vector>

namespace pc {
namespace {

// Filled while the program's files are initialised, before main.
std::vector<StateReset>& Resets() {
  static std::vector<StateReset> resets;
  return resets;
}

}  // namespace

bool RegisterStateReset(StateReset reset) {
  Resets().push_back(reset);
  return true;
}

void ResetProgramState() {
  for (StateReset reset : Resets()) reset();
}

}  // namespace pc

// The program-wide variables of the libraries and programs (the palettes, the
// pointer, the region table, ...), each kept in one plain struct beside the
// code that owns it, and put back to its start value at once when a program
// starts afresh (as every test's machine does). The PC's own state is the
// machine's (pc/machine.h).
#pragma once

namespace pc {

using StateReset = void (*)();

// Registers a subsystem's reset; called once, from the file that defines its state:
//   const bool registered = pc::RegisterStateReset([] { state = State{}; });
bool RegisterStateReset(StateReset reset);

// Every registered state back to its start value.
void ResetProgramState();

}  // namespace pc

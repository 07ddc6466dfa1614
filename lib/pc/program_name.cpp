#include "pc/program_name.h"

#include <cerrno>

namespace pc {

// glibc keeps the name the program was started as.
const char* ProgramName() { return program_invocation_short_name; }

}  // namespace pc

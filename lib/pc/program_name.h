// The running program's own name, as it opens its lines on standard error ("logoshow: ...").
#pragma once

namespace pc {

// The file name the program was started as, without its folder (and on Windows without ".exe").
const char* ProgramName();

}  // namespace pc

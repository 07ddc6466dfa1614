// What a failed Win32 file call means to a DOS program: Win32's codes 2 to 5
// are DOS's own. Windows only, private to lib/pc.
#pragma once

#include <source_location>
#include <string>

namespace pc {

// The DOS error number for a Win32 error code (GetLastError()).
int DosErrorFromWin32(unsigned long error);

// The Win32 code a C library errno stands for, for the writes of a test's
// disk, which fail as write(2) does.
unsigned long Win32ErrorFromErrno(int err);

// Stops the program for a failed file call with its DOS error number, the
// report line and the file named on stderr; a cause without a DOS number of
// its own is said in the system's words.
[[noreturn]] void StopOnWin32Error(unsigned long error, const std::string& name, std::source_location site);

}  // namespace pc

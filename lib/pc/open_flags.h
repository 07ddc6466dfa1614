// The flags every open() of a file of our own adds: its bytes as they are, and a descriptor that no
// program started later inherits.
#pragma once

#include <fcntl.h>

namespace pc {

#ifdef _WIN32
// Windows' C library opens in text mode by default, turning line feeds into CR LF on the way out.
inline constexpr int kOwnFileFlags = O_BINARY | O_NOINHERIT;
#else
inline constexpr int kOwnFileFlags = O_CLOEXEC;
#endif

}  // namespace pc

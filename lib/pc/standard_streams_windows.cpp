#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <initializer_list>

#include "pc/standard_streams.h"

namespace pc {

void SecureStandardStreams() {
  struct Stream {
    FILE* file;
    DWORD id;
    const char* mode;
  };
  for (const Stream& stream : {Stream{stdin, STD_INPUT_HANDLE, "rb"}, Stream{stdout, STD_OUTPUT_HANDLE, "wb"},
                               Stream{stderr, STD_ERROR_HANDLE, "wb"}}) {
    // A program started without the stream (no console, nothing inherited)
    // has no handle for it, and the C library no descriptor: it gets NUL.
    const int fd = _fileno(stream.file);
    if (fd < 0 || _get_osfhandle(fd) == -1 || _get_osfhandle(fd) == -2) {
      if (std::freopen("NUL", stream.mode, stream.file)) {
        SetStdHandle(stream.id, reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream.file))));
      }
    }
    // The report and the farewell lines carry their own CR LF, which text mode would make CR CR LF.
    _setmode(_fileno(stream.file), _O_BINARY);
  }
  // A pipe whose reader is gone fails the write (ERROR_NO_DATA): Windows has no SIGPIPE to end the program with.
}

}  // namespace pc

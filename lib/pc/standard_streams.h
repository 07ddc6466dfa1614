// The standard streams as a program finds them at start: possibly closed, or
// leading to a pipe whose reader is gone.
#pragma once

namespace pc {

// Call first thing in main(). Puts /dev/null on each of descriptors 0 to 2 that
// is closed, so that no file or connection opened later takes their place and
// receives what is written to standard output or error; and lets a write to a
// closed pipe, or past the file size limit, fail instead of ending the program.
void SecureStandardStreams();

}  // namespace pc

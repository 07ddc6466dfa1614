// The stops of the file services, shared by their source files. Private to lib/pc.
#pragma once

#include <source_location>
#include <string>

namespace pc {

// Stops the program for a failed file call: EINTR as a break (255), anything
// else with its DOS error number, the report line and the file named on stderr.
[[noreturn]] void StopOnErrno(int err, const std::string& name, std::source_location site);
[[noreturn]] void StopNotARegularFile(const std::string& name, std::source_location site);

}  // namespace pc

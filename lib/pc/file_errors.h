// The stops and the steps of the file services, shared by their source files. Private to lib/pc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <source_location>
#include <span>
#include <string>

namespace pc {

struct File;

// Stops the program for a failed file call: EINTR as a break (255), anything
// else with its DOS error number, the report line and the file named on stderr.
[[noreturn]] void StopOnErrno(int err, const std::string& name, std::source_location site);
[[noreturn]] void StopNotARegularFile(const std::string& name, std::source_location site);

// Writes all of `data` from offset `at` through the machine's disk, going on
// after a signal. 0, or the errno of the step that failed; `put` says how many
// bytes were written before it.
int PutBytes(int fd, std::span<const uint8_t> data, uint64_t at, size_t& put);

// Closes a file rewritten in place: its new contents over the old ones in one
// write, flushed, then the old ones cut behind them.
void RewriteInPlace(File& file, std::source_location site);

}  // namespace pc

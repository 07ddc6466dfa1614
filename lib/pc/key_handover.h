// The keyboard buffer outlives a DOS program: a key that one program leaves
// unread is read by the next one. Here it is handed over through a private
// file in the user's runtime directory, taken by the next program started
// soon after.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace pc {

// Keys left longer than this before the next program starts are stale.
constexpr double kHandoverSeconds = 2.0;

// Where the keys are handed over: the runtime directory when it is private and
// writable, else a private folder in /tmp; none when no such place can be had.
std::optional<std::filesystem::path> HandoverFile();

// At the end of a program: leaves the buffered keys for the next program, or
// says in one line on standard error why it cannot.
void HandOverKeys(const std::filesystem::path& file);
// At the start: takes the keys a program left, if they are fresh, into the buffer.
void TakeOverKeys(const std::filesystem::path& file);

// The same at a given reading of the monotonic clock, in nanoseconds, so that
// the age of a record can be chosen exactly.
void HandOverKeys(const std::filesystem::path& file, uint64_t nowNanoseconds);
void TakeOverKeys(const std::filesystem::path& file, uint64_t nowNanoseconds);

}  // namespace pc

// What modrender takes on its command line, checked before any work is done.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace modrender {

constexpr const char* kUsage =
    "usage: modrender MODULE OUT.wav DEVICE\n"
    "  DEVICE: 7 or soundblaster (Sound Blaster), 0 or speaker (PC speaker), 255 or off (no music)\n";

// The device code for 7, 0, 255 or one of their names in any case; none for
// anything else, since the player turns an unknown code into silence.
std::optional<uint16_t> ParseDevice(std::string_view text);

// Why the WAV may not be written to `output` (empty when it may): it is the
// module itself, under this or another name, something other than a file, or
// a file that may not be written (read-only for root too).
std::string OutputProblem(const std::string& module, const std::string& output);

}  // namespace modrender

// A 16-bit mono PCM WAV file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace modrender {

// False when the file cannot be written whole.
bool WriteWav16Mono(const std::string& path, int rate, std::span<const int16_t> samples);

}  // namespace modrender

// A 16-bit mono PCM WAV file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace modrender {

// The whole file: the 44-byte RIFF header, then the samples, little-endian.
std::vector<uint8_t> Wav16Mono(int rate, std::span<const int16_t> samples);

// Writes the file beside `path` and renames it over `path` once it is whole, so
// a failure leaves the old file, or none, and nothing half written. A link is
// followed and stays. 0, or the errno of the step that failed.
int WriteWav16Mono(const std::string& path, int rate, std::span<const int16_t> samples);

}  // namespace modrender

// The desktop icon files: the game's emblem at every hicolor theme size, as PNG files with transparency.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace gendata {

// size x size pixels of four bytes, red, green, blue and opacity, as a PNG file holds them.
std::vector<uint8_t> IconRgba(int size);

// Writes ICONDIR/NxN/apps/quelmarda.png for every theme size; false (and a line on standard error) on a failure.
bool WriteIcons(const std::filesystem::path& iconDir);

}  // namespace gendata
